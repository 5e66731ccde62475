#include "window/frame_stepper.h"

#include "sound/sound_playback.h"

namespace tamrivo {

namespace {

// The canvas is painted at minus the scroll positions, so the changed area
// shows on the screen shifted by them.
void invalidateOnScreen(HWND window, const Rect& changed) {
  const int vertical = GetScrollPos(window, SB_VERT);
  const int horizontal = GetScrollPos(window, SB_HORZ);
  const RECT onScreen{changed.left - horizontal, changed.top - vertical, changed.right - horizontal,
                      changed.bottom - vertical};
  InvalidateRect(window, &onScreen, FALSE);
}

}  // namespace

void stepFrame(FrameTimer& timer, PlayerCore& core, const SoundTempPaths& sounds, HWND window) {
  const FrameAdvance step = advanceOnTimer(timer, core);
  if (step.loopStarted) startWaveSound(sounds);
  if (step.drew) invalidateOnScreen(window, step.changed);
  armNextWait(timer, step.waitMilliseconds, window);
}

UINT armFrameTimer(FrameTimer& timer, UINT delayMilliseconds, HWND window) {
  cancelFrameTimer(timer);
  timer.frameTimerId =
      timeSetEvent(delayMilliseconds, timerResolutionMilliseconds, &frameTimerCallback,
                   reinterpret_cast<DWORD_PTR>(window), TIME_ONESHOT);
  timer.timerWaitMilliseconds = delayMilliseconds;
  return timer.frameTimerId;
}

void cancelFrameTimer(FrameTimer& timer) {
  if (timer.frameTimerId != 0) timeKillEvent(timer.frameTimerId);
  timer.frameTimerId = 0;
  timer.timerWaitMilliseconds = 0;
}

// Runs on the timer service's thread: it only hands the step to the window.
void CALLBACK frameTimerCallback(UINT timerId, UINT /*message*/, DWORD_PTR userData,
                                 DWORD_PTR /*reserved1*/, DWORD_PTR /*reserved2*/) {
  PostMessageA(reinterpret_cast<HWND>(userData), WM_TIMER, timerId, 0);
}

}  // namespace tamrivo
