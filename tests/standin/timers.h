#pragma once
// One-shot multimedia timers, and the message post that their callbacks make.
#include <vector>

#include "standin/types.h"

using MMRESULT = UINT;
using TIMECALLBACK = void CALLBACK(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1,
                                   DWORD_PTR dw2);
using LPTIMECALLBACK = TIMECALLBACK*;

inline constexpr UINT TIME_ONESHOT = 0;
inline constexpr UINT WM_TIMER = 0x0113;

// Hands out nonzero identifiers; refuses a delay of 0 with 0, as Windows does,
// and one over 65,535 ms, as Wine does.
MMRESULT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK fptc, DWORD_PTR dwUser,
                      UINT fuEvent);
MMRESULT timeKillEvent(UINT uTimerID);
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

namespace standin {

// Timers that were set and have neither fired nor been killed.
int pendingTimerCount();
// The delays that timeSetEvent was asked for, oldest first, refused ones too.
const std::vector<UINT>& requestedTimerDelays();
// Fires the oldest pending timer: it stops being pending and its callback
// runs, as on the timer service's thread. False when none is pending.
bool firePendingTimer();

}  // namespace standin
