#pragma once
// A stand-in for the subset of the Windows API that the player calls, for
// hosts without Windows. Every call is recorded with its arguments; the
// little state that the player reads back is kept, and chosen calls can be
// told to fail.
#include "standin/gdi.h"
#include "standin/palette.h"
#include "standin/recorder.h"
#include "standin/scrolling.h"
#include "standin/sound.h"
#include "standin/timers.h"
#include "standin/types.h"
#include "standin/windowing.h"
