/*
 * Turns frame plans into an Animation whose frame table points into slots_, which in turn points
 * at the frames that frames_ owns. The destructor releases the bitmaps before the frames go, so
 * nothing taken from the animation may outlive the object.
 */
#include "support/test_animation.h"

namespace tamrivo::testing {

std::uint8_t fillOf(std::size_t frameIndex) {
  // The value wraps at 256: frame 0 gives 10, frame 24 gives 250, frame 25 gives 4.
  return static_cast<std::uint8_t>(10 * (frameIndex + 1));
}

TestAnimation::TestAnimation(const std::vector<FramePlan>& plans) {
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const FramePlan& plan = plans[i];
    auto frame = std::make_unique<AnimationFrame>();
    frame->left = plan.place.left;
    frame->top = plan.place.top;
    frame->width = plan.place.right - plan.place.left;
    frame->height = plan.place.bottom - plan.place.top;
    frame->delay = plan.delay;
    if (plan.hasPixels) {
      createBitmap(frame->bitmap, frame->width, frame->height);
      // Stride times height fills any row padding as well as the visible pixels.
      for (std::int32_t b = 0; b < frame->bitmap.stride * frame->height; ++b) {
        frame->bitmap.pixels[b] = fillOf(i);
      }
    } else {
      initBitmapHeader(frame->bitmap, frame->width, frame->height);
    }
    slots_.push_back(frame.get());
    frames_.push_back(std::move(frame));
  }
  animation.screenWidth = testScreenWidth;
  animation.screenHeight = testScreenHeight;
  animation.frames = slots_.empty() ? nullptr : slots_.data();
  animation.frameCount = static_cast<std::int32_t>(slots_.size());
  animation.frameCapacity = animation.frameCount;
}

TestAnimation::~TestAnimation() {
  for (auto& frame : frames_) releaseBitmap(frame->bitmap);
}

}  // namespace tamrivo::testing
