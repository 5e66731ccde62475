/*
 * Steps an animation by elapsed time: advance either runs down the shown frame's remaining time or
 * has the next frame composited onto the canvas, then reports what was drawn and the wait.
 */
#include "player_core/player_core.h"

#include "picture/compositing.h"
#include "picture/frame_sequence.h"

namespace tamrivo {

namespace {

const AnimationFrame* frameAt(const Animation& animation, std::int32_t index) {
  if (index >= animation.frameCount) return nullptr;
  return animation.frames[index];
}

// Shows the frame after the current one and starts its time.
void stepToNextFrame(PlayerCore& core, FrameAdvance& result) {
  const FrameStep step = nextFrame(core.currentFrameIndex, core.animation.frameCount);
  core.currentFrameIndex = step.index;
  // Cleared before the early returns, so a frame that cannot be drawn leaves a wait of 0.
  core.frameTimeLeft = 0;
  result.loopStarted = step.wrapped;

  const AnimationFrame* frame = frameAt(core.animation, step.index);
  if (frame == nullptr) return;
  const IndexedBitmap* bitmap = frameRect(*frame, result.changed);
  if (bitmap == nullptr) return;

  compositeFrame(core.canvas, *bitmap, result.changed, 0, 0, -1);
  result.drew = true;
  if (core.animation.frameCount > 1) core.frameTimeLeft = frameShowMilliseconds(frame->delay);
}

}  // namespace

FrameAdvance advance(PlayerCore& core, std::uint32_t elapsedMilliseconds) {
  FrameAdvance result;
  // With 100 ms left, 40 elapsed leaves 60, while 130 steps once and drops the extra 30.
  if (elapsedMilliseconds < core.frameTimeLeft) {
    core.frameTimeLeft -= elapsedMilliseconds;
  } else {
    stepToNextFrame(core, result);
  }
  result.waitMilliseconds = core.frameTimeLeft;
  return result;
}

}  // namespace tamrivo
