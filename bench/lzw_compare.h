#pragma once
// Our LZW encoder against giflib's on the same index pixels: every image of
// a GIF, as giflib decodes it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamrivo::bench {

struct LzwSizes {
  std::size_t ours = 0;    // image data bytes: code size, sub-blocks, terminator
  std::size_t giflib = 0;  // the same, as giflib's encoder writes it
  bool read = false;       // giflib could decode the GIF
};

LzwSizes compareLzw(const std::vector<std::uint8_t>& gif);

}  // namespace tamrivo::bench
