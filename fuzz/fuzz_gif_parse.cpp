// Any bytes as a GIF stream: parse, decode every frame, release.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "gif/gif_parser.h"
#include "knobs/failure_knobs.h"

namespace {
// A 32-bit player cannot have blocks of gigabytes; its parse then keeps the
// frame without pixels. The same here, instead of huge lazily mapped blocks.
constexpr std::size_t largestBlock = 64u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return 0;
  tamrivo::platform::testing::limitAllocationSize(largestBlock);
  tamrivo::PayloadBuffer buffer(static_cast<std::int32_t>(size));
  // No block for an empty input, or none to be had: nothing to copy into.
  if (buffer.data == nullptr) return 0;
  std::copy_n(data, size, buffer.data);
  tamrivo::Animation animation{};
  tamrivo::parseGif(animation, buffer);
  tamrivo::releaseFrames(animation);
  return 0;
}
