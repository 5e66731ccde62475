#pragma once
#include <cstdint>

namespace tamrivo {

struct FrameStep {
  std::int32_t index = 0;
  bool wrapped = false;  // back at the first frame, where the loop's sound starts again
};

// The frame after `current` in a loop of `frameCount` frames; -1 is before the first.
FrameStep nextFrame(std::int32_t current, std::int32_t frameCount);

}  // namespace tamrivo
