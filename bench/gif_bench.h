#pragma once
// Decoding one GIF from memory with our parser and with giflib's DGifSlurp,
// the two taking turns.
#include <cstdint>
#include <string>
#include <vector>

namespace tamrivo::bench {

using Bytes = std::vector<std::uint8_t>;

struct GifBenchResult {
  std::int32_t frames;
  double megapixels;  // decoded frame pixels, one byte each
  double tamrivoMBps;
  double giflibMBps;
  bool sameAsGiflib;  // every frame's size and pixels
};

GifBenchResult benchGif(const Bytes& gif, int rounds);

}  // namespace tamrivo::bench
