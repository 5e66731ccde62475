/*
 * Simulates one-shot timers without a clock: timeSetEvent stores the callback, and it runs only
 * when a test calls firePendingTimer, on the test's own thread. Delays are checked and remembered
 * but do not affect the firing order, so a 500 ms timer set before a 10 ms one fires first.
 * PostMessageA passes messages on to the window manager's queue.
 */
#include "standin/timers.h"

#include <map>

#include "standin/recorder.h"
#include "standin/windowing.h"

namespace standin {
namespace {

// The multimedia results that timeKillEvent gives.
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

struct PendingTimer {
  LPTIMECALLBACK callback;
  DWORD_PTR user;
};

// Wine refuses longer delays; Windows' limit, from timeGetDevCaps, is higher.
constexpr UINT longestDelay = 65535;

constexpr UINT firstTimerId = 1;
UINT nextTimerId = firstTimerId;
std::map<UINT, PendingTimer> pending;  // by identifier, so the oldest comes first
std::vector<UINT> requestedDelays;

void reset() {
  nextTimerId = firstTimerId;
  pending.clear();
  requestedDelays.clear();
}
const bool registered = onReset(&reset);

}  // namespace

int pendingTimerCount() { return static_cast<int>(pending.size()); }

const std::vector<UINT>& requestedTimerDelays() { return requestedDelays; }

bool firePendingTimer() {
  if (pending.empty()) return false;
  // Copied and erased before the callback runs, so the callback can set a new timer without
  // disturbing this one, and killing its own identifier gives MMSYSERR_INVALPARAM.
  const auto [id, timer] = *pending.begin();
  pending.erase(pending.begin());
  timer.callback(id, 0, timer.user, 0, 0);
  return true;
}

}  // namespace standin

MMRESULT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK fptc, DWORD_PTR dwUser,
                      UINT fuEvent) {
  standin::record("timeSetEvent", uDelay, uResolution, fptc, dwUser, fuEvent);
  standin::requestedDelays.push_back(uDelay);
  if (uDelay == 0 || uDelay > standin::longestDelay || standin::shouldFail("timeSetEvent"))
    return 0;
  // Reached only by accepted timers, so a refusal leaves no gap in the identifiers.
  const UINT id = standin::nextTimerId++;
  standin::pending[id] = {fptc, dwUser};
  return id;
}

MMRESULT timeKillEvent(UINT uTimerID) {
  standin::record("timeKillEvent", uTimerID);
  return standin::pending.erase(uTimerID) != 0 ? standin::TIMERR_NOERROR
                                               : standin::MMSYSERR_INVALPARAM;
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  standin::record("PostMessageA", hWnd, Msg, wParam, lParam);
  if (standin::shouldFail("PostMessageA")) return FALSE;
  standin::postMessage(hWnd, Msg, wParam, lParam);
  return TRUE;
}
