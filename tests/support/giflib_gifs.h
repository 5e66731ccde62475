#pragma once
// GIFs made and read by giflib, the independent oracle of the GIF tests.
#include <cstdint>
#include <vector>

#include "support/gif_testing.h"

namespace tamrivo::testing {

struct GifImage {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 1;
  std::int32_t height = 1;
  bool interlaced = false;
  std::int32_t delay = -1;       // -1: no graphic control extension
  std::int32_t localColors = 0;  // 0: no local colour table
  bool transparent = false;      // the control extension marks index 0 transparent
  bool comment = false;          // a comment extension comes first
  Bytes pixels;                  // width × height, top line first
};

struct GifDescription {
  std::int32_t screenWidth = 1;
  std::int32_t screenHeight = 1;
  std::int32_t globalColors = 2;  // 2 to 256, a power of two
  bool loopExtension = false;     // the application extension with a loop count
  std::vector<GifImage> images;
};

// The GIF that giflib's encoder writes for `gif`.
Bytes encodeWithGiflib(const GifDescription& gif);

struct GiflibFrame {
  std::int32_t left;
  std::int32_t top;
  std::int32_t width;
  std::int32_t height;
  bool interlaced;
  std::int32_t delay;  // 0 without a graphic control extension
  Bytes pixels;        // top line first
};

struct GiflibResult {
  bool read;  // false when giflib refuses the stream
  std::int32_t screenWidth;
  std::int32_t screenHeight;
  std::int32_t globalColors;  // 0 without a global colour table
  std::vector<GiflibFrame> frames;
};

GiflibResult decodeWithGiflib(const Bytes& gif);

// Pixels of `width` × `height` for the tests' pictures.
Bytes noisePixels(std::int32_t width, std::int32_t height, std::int32_t colors, std::uint32_t seed);
Bytes stripedPixels(std::int32_t width, std::int32_t height, std::int32_t colors);

}  // namespace tamrivo::testing
