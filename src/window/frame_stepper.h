#pragma once
#include <cstdint>

#include "gif/animation.h"
#include "payload/sound_extraction.h"
#include "platform/win32.h"

namespace tamrivo {

// The multimedia timer resolution that the player asks for and its frame
// timer uses: GIF delays come in steps of 10 ms.
inline constexpr UINT timerResolutionMilliseconds = 10;

struct FrameStepper {
  std::int32_t currentFrameIndex = -1;
  UINT frameTimerId = 0;               // 0 when no timer is pending
  UINT remainingWaitMilliseconds = 0;  // of the shown frame, after the pending timer
};

// Shows the next frame on the canvas, invalidates what changed and arms the
// timer for the frame after it.
void stepFrame(FrameStepper& stepper, const Animation& animation, IndexedBitmap& canvas,
               const SoundTempPaths& sounds, HWND window);
// Answers the frame timer: waits on while the frame's time is not over, else
// steps to the next frame.
void frameTimerExpired(FrameStepper& stepper, const Animation& animation, IndexedBitmap& canvas,
                       const SoundTempPaths& sounds, HWND window);
UINT armFrameTimer(FrameStepper& stepper, UINT delayMilliseconds, HWND window);
void cancelFrameTimer(FrameStepper& stepper);
void CALLBACK frameTimerCallback(UINT timerId, UINT message, DWORD_PTR userData,
                                 DWORD_PTR reserved1, DWORD_PTR reserved2);

}  // namespace tamrivo
