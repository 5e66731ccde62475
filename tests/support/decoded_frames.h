#pragma once
// A GIF's frames as the player's parser and as giflib read them, in one form
// so the two compare directly.
#include <cstdint>
#include <ostream>
#include <vector>

#include "support/gif_testing.h"

namespace tamrivo::testing {

struct DecodedFrame {
  int left = 0, top = 0, width = 0, height = 0;
  int delay = 0;  // hundredths of a second; 0 without a graphic control extension
  Bytes pixels;   // top line first

  bool operator==(const DecodedFrame&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DecodedFrame& frame);

std::vector<DecodedFrame> parsedFrames(const Bytes& gif);
// Empty when giflib cannot read the stream.
std::vector<DecodedFrame> giflibFrames(const Bytes& gif);

}  // namespace tamrivo::testing
