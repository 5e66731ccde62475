#pragma once
// The one place that picks the Windows API for Win32-facing code: the real
// headers on Windows, our recording stand-in everywhere else.
#ifdef _WIN32
// windows.h first: mmsystem.h builds on its types.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on
#else
#include "platform/standin/windows_standin.h"
#endif
