#pragma once
// The front ends' side of stepping: the one-shot frame timer that each
// front end owns, and the player's own step.
#include <cstdint>

#include "payload/sound_extraction.h"
#include "picture/frame_sequence.h"
#include "platform/win32.h"
#include "player_core/player_core.h"

namespace tamrivo {

// The multimedia timer resolution that the player asks for and its frame
// timer uses: GIF delays come in steps of 10 ms.
inline constexpr UINT timerResolutionMilliseconds = 10;

struct FrameTimer {
  UINT frameTimerId = 0;           // 0 when no timer is pending
  UINT timerWaitMilliseconds = 0;  // what the timer last armed waits; 0 once cancelled
};

// The player's step, on WM_CREATE and on every WM_TIMER: the core moves on
// by what the expired timer waited (nothing before the first step), the WAV
// starts when frame 0 comes round, what changed is invalidated where it
// shows, and the timer is armed for the next wait.
void stepFrame(FrameTimer& timer, PlayerCore& core, const SoundTempPaths& sounds, HWND window);

UINT armFrameTimer(FrameTimer& timer, UINT delayMilliseconds, HWND window);
void cancelFrameTimer(FrameTimer& timer);
void CALLBACK frameTimerCallback(UINT timerId, UINT message, DWORD_PTR userData,
                                 DWORD_PTR reserved1, DWORD_PTR reserved2);

// Every front end's step begins so: the expired timer cancelled, and the
// core advanced by what it waited.
inline FrameAdvance advanceOnTimer(FrameTimer& timer, PlayerCore& core) {
  const UINT waited = timer.timerWaitMilliseconds;
  cancelFrameTimer(timer);
  return advance(core, waited);
}

// And ends so: the next wait armed, none when the animation rests. One
// refused request would stop the animation for good, so a wait longer than
// the timer service takes is armed piece by piece.
inline void armNextWait(FrameTimer& timer, std::uint32_t waitMilliseconds, HWND window) {
  if (waitMilliseconds != 0) armFrameTimer(timer, nextTimerWait(waitMilliseconds), window);
}

}  // namespace tamrivo
