#pragma once
// Decoding one GIF from memory with our parser, with giflib's DGifSlurp and
// with wuffs, the three taking turns.
#include <cstdint>
#include <string>
#include <vector>

namespace tamrivo::bench {

using Bytes = std::vector<std::uint8_t>;

// Decoded frame pixels (one byte each) per second, in millions.
struct DecodeSpeeds {
  double tamrivo;
  double stubFlags;  // the same code compiled as the player stub compiles it
  double giflib;
  double wuffs;  // 0 when wuffs is not built
};

struct GifBenchResult {
  std::int32_t frames;
  double megapixels;   // decoded frame pixels, one byte each
  DecodeSpeeds warm;   // into memory touched before
  DecodeSpeeds cold;   // into memory fresh from the system
  bool sameAsGiflib;   // every frame's size and pixels
  bool wuffsSameWork;  // as many frames and pixels; true when wuffs is not built
};

GifBenchResult benchGif(const Bytes& gif, int rounds);

}  // namespace tamrivo::bench
