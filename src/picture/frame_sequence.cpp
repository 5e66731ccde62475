#include "picture/frame_sequence.h"

namespace tamrivo {

FrameStep nextFrame(std::int32_t current, std::int32_t frameCount) {
  const std::int32_t next = current + 1 >= frameCount ? 0 : current + 1;
  return FrameStep{next, next == 0};
}

}  // namespace tamrivo
