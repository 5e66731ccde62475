#pragma once
// A small GIF89a writer: global colour table, one LZW-compressed image per
// frame, optional delays, looping. Enough for the demo and for test pictures.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/tool_files.h"

namespace tamrivo::tool {

struct Rgb {
  std::uint8_t red, green, blue;
};

struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;    // width × height palette indices, top row first
  std::optional<std::uint16_t> delay;  // hundredths of a second; none: no graphic control
};

struct GifPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;  // 1 to 256 entries; padded to a power of two
  std::vector<GifFrame> frames;
  bool loops = true;
  std::string comment;  // written as a comment extension when not empty
};

Bytes encodeGif(const GifPicture& picture);

// The image data of one image: the minimum code size byte, the LZW codes in
// data sub-blocks, the zero-length terminator. Every pixel must be below
// 2^minimumCodeSize (2 to 8).
Bytes compressImageData(std::span<const std::uint8_t> pixels, int minimumCodeSize);

}  // namespace tamrivo::tool
