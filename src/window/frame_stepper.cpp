#include "window/frame_stepper.h"

#include "picture/compositing.h"
#include "picture/frame_sequence.h"
#include "sound/sound_playback.h"

namespace tamrivo {

namespace {

const AnimationFrame* frameAt(const Animation& animation, std::int32_t index) {
  if (index >= animation.frameCount) return nullptr;
  return animation.frames[index];
}

// A wait longer than the timer service takes is armed piece by piece: one
// refused request would stop the animation for good.
void armNextWait(FrameStepper& stepper, UINT waitMilliseconds, HWND window) {
  const UINT piece = nextTimerWait(waitMilliseconds);
  armFrameTimer(stepper, piece, window);
  stepper.remainingWaitMilliseconds = waitMilliseconds - piece;
}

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

void stepFrame(FrameStepper& stepper, const Animation& animation, IndexedBitmap& canvas,
               const SoundTempPaths& sounds, HWND window) {
  cancelFrameTimer(stepper);
  const FrameStep step = nextFrame(stepper.currentFrameIndex, animation.frameCount);
  stepper.currentFrameIndex = step.index;
  if (step.wrapped) startWaveSound(sounds);

  // A missing frame or one without pixels arms no timer: the animation rests.
  const AnimationFrame* frame = frameAt(animation, stepper.currentFrameIndex);
  if (frame == nullptr) return;
  Rect changed{};
  const IndexedBitmap* bitmap = frameRect(*frame, changed);
  if (bitmap == nullptr) return;

  compositeFrame(canvas, *bitmap, changed, 0, 0, -1);
  invalidateOnScreen(window, changed);
  if (animation.frameCount > 1) armNextWait(stepper, frameShowMilliseconds(frame->delay), window);
}

void frameTimerExpired(FrameStepper& stepper, const Animation& animation, IndexedBitmap& canvas,
                       const SoundTempPaths& sounds, HWND window) {
  if (stepper.remainingWaitMilliseconds > 0) {
    armNextWait(stepper, stepper.remainingWaitMilliseconds, window);
  } else {
    stepFrame(stepper, animation, canvas, sounds, window);
  }
}

UINT armFrameTimer(FrameStepper& stepper, UINT delayMilliseconds, HWND window) {
  cancelFrameTimer(stepper);
  stepper.frameTimerId =
      timeSetEvent(delayMilliseconds, timerResolutionMilliseconds, &frameTimerCallback,
                   reinterpret_cast<DWORD_PTR>(window), TIME_ONESHOT);
  return stepper.frameTimerId;
}

void cancelFrameTimer(FrameStepper& stepper) {
  if (stepper.frameTimerId != 0) timeKillEvent(stepper.frameTimerId);
  stepper.frameTimerId = 0;
  stepper.remainingWaitMilliseconds = 0;
}

// Runs on the timer service's thread: it only hands the step to the window.
void CALLBACK frameTimerCallback(UINT timerId, UINT /*message*/, DWORD_PTR userData,
                                 DWORD_PTR /*reserved1*/, DWORD_PTR /*reserved2*/) {
  PostMessageA(reinterpret_cast<HWND>(userData), WM_TIMER, timerId, 0);
}

}  // namespace tamrivo
