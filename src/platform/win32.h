#pragma once
// The one place that picks the Windows API for Win32-facing code: the real
// headers on Windows, our recording stand-in everywhere else.
#ifdef _WIN32
#include <windows.h>
// mmsystem.h needs the types of windows.h first.
#include <mmsystem.h>
#else
#include "standin/windows_standin.h"
#endif
