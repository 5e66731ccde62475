#pragma once
// An animation laid out frame by frame in a test, for the tests of stepping.
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/animation.h"
#include "picture/rect.h"

namespace tamrivo::testing {

// The logical screen of every TestAnimation.
inline constexpr std::int32_t testScreenWidth = 40;
inline constexpr std::int32_t testScreenHeight = 30;

// Frame places on the test screen, some overlapping, for the stepping tests'
// plans.
inline constexpr Rect f0{0, 0, 10, 10};
inline constexpr Rect f1{10, 5, 30, 25};
inline constexpr Rect f2{20, 10, 40, 30};
inline constexpr Rect f3{5, 5, 15, 15};

struct FramePlan {
  Rect place;  // on the logical screen
  std::int32_t delay;
  bool hasPixels = true;
};

// The pixel value that fills frame `frameIndex`.
std::uint8_t fillOf(std::size_t frameIndex);

// An Animation over frames built from plans; frame i is filled with fillOf(i).
// It owns the frames: an Animation copied from it must not release them.
class TestAnimation {
 public:
  explicit TestAnimation(const std::vector<FramePlan>& plans);
  ~TestAnimation();
  TestAnimation(const TestAnimation&) = delete;
  TestAnimation& operator=(const TestAnimation&) = delete;

  Animation animation{};

 private:
  std::vector<std::unique_ptr<AnimationFrame>> frames_;
  std::vector<AnimationFrame*> slots_;
};

}  // namespace tamrivo::testing
