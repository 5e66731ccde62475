#pragma once
// A GIF's frames as two independent readers see them: the player's parser
// and giflib. Pixels top row first, so the two compare directly.
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

namespace tamrivo::testing {

struct DecodedFrame {
  int left = 0, top = 0, width = 0, height = 0;
  int delay = 0;  // hundredths of a second; 0 without a graphic control extension
  std::vector<std::uint8_t> pixels;

  bool operator==(const DecodedFrame&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DecodedFrame& frame);

std::vector<DecodedFrame> decodeWithParser(std::span<const std::uint8_t> gif);
// Empty when giflib cannot read the stream.
std::vector<DecodedFrame> decodeWithGiflib(std::span<const std::uint8_t> gif);

}  // namespace tamrivo::testing
