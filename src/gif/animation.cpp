/*
 * Gives a frame's place and bitmap, and frees an animation's frames, leaving a null list that
 * makes a second release return at once.
 */
#include "gif/animation.h"

#include "platform/files.h"

namespace tamrivo {

const IndexedBitmap* frameRect(const AnimationFrame& frame, Rect& rect) {
  if (frame.bitmap.pixels == nullptr) return nullptr;
  rect = Rect{frame.left, frame.top, frame.left + frame.width, frame.top + frame.height};
  return &frame.bitmap;
}

void releaseFrames(Animation& animation) {
  if (animation.frames == nullptr) return;
  for (std::int32_t i = 0; i < animation.frameCount; ++i) {
    // The pixels go first, since the bitmap that leads to them lies inside the frame's block.
    releaseBitmap(animation.frames[i]->bitmap);
    platform::releaseBlock(animation.frames[i]);
  }
  platform::releaseBlock(animation.frames);
  animation.frames = nullptr;
}

}  // namespace tamrivo
