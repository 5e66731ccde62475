#pragma once
// Building blocks of hand-made GIF streams, one function per block.
#include <cstdint>
#include <initializer_list>

#include "support/gif_testing.h"
#include "tools/gif/gif_encoder.h"

namespace tamrivo::testing {

// Signature, logical screen descriptor and, when `packed` says so, a global
// colour table of grey levels.
inline Bytes gifHeader(std::uint16_t width, std::uint16_t height, std::uint8_t packed = 0x80) {
  Bytes bytes = {'G',
                 'I',
                 'F',
                 '8',
                 '9',
                 'a',
                 static_cast<std::uint8_t>(width),
                 static_cast<std::uint8_t>(width >> 8),
                 static_cast<std::uint8_t>(height),
                 static_cast<std::uint8_t>(height >> 8),
                 packed,
                 0,   // background colour index
                 0};  // pixel aspect ratio
  if (packed & 0x80) {
    for (int i = 0; i < (2 << (packed & 7)); ++i) {
      const auto level = static_cast<std::uint8_t>(i * 40);
      bytes.insert(bytes.end(), {level, level, level});
    }
  }
  return bytes;
}

// Graphic control extension: packed bits are disposal << 2 and transparency 1.
inline Bytes graphicControl(std::uint16_t delay, std::uint8_t packed = 0) {
  return {0x21,
          0xF9,
          4,  // block size
          packed,
          static_cast<std::uint8_t>(delay),
          static_cast<std::uint8_t>(delay >> 8),
          0,   // transparent colour index
          0};  // block terminator
}

inline Bytes comment(std::initializer_list<std::uint8_t> text) {
  Bytes bytes = {0x21, 0xFE, static_cast<std::uint8_t>(text.size())};
  bytes.insert(bytes.end(), text);
  bytes.push_back(0);
  return bytes;
}

// An image descriptor at (left, top) with `packed` flags, then `table` (a
// local colour table, when packed says so) and the compressed `pixels`.
inline Bytes imageOf(std::uint16_t left, std::uint16_t top, std::uint16_t width,
                     std::uint16_t height, std::uint8_t packed, const Bytes& table,
                     const std::vector<std::uint8_t>& pixels) {
  const Bytes descriptor = {0x2C,
                            static_cast<std::uint8_t>(left),
                            static_cast<std::uint8_t>(left >> 8),
                            static_cast<std::uint8_t>(top),
                            static_cast<std::uint8_t>(top >> 8),
                            static_cast<std::uint8_t>(width),
                            static_cast<std::uint8_t>(width >> 8),
                            static_cast<std::uint8_t>(height),
                            static_cast<std::uint8_t>(height >> 8),
                            packed};
  return descriptor + table + tool::compressImageData(pixels, 2);
}

// An image of width × height pixels cycling through the colours 0 to 3 from
// `firstColour` on, at (left, top). With
// `localTable`, packed bit 0x80 and a two-entry local colour table.
inline Bytes image(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
                   std::uint8_t firstColour = 1, bool localTable = false) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>((firstColour + i) % 4);
  return imageOf(left, top, width, height, localTable ? 0x80 : 0,
                 localTable ? Bytes{255, 0, 0, 0, 0, 255} : Bytes{}, pixels);
}

inline const Bytes trailer = {0x3B};

}  // namespace tamrivo::testing
