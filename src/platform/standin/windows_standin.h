#pragma once
// A stand-in for the subset of the Windows API that the player calls, for
// hosts without Windows. Every call is recorded with its arguments; the
// little state that the player reads back is kept, and chosen calls can be
// told to fail.
#include "platform/standin/gdi.h"
#include "platform/standin/palette.h"
#include "platform/standin/recorder.h"
#include "platform/standin/scrolling.h"
#include "platform/standin/sound.h"
#include "platform/standin/timers.h"
#include "platform/standin/types.h"
#include "platform/standin/windowing.h"
