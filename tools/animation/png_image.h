#pragma once
// One PNG image's pixels from its zlib data: inflated, unfiltered, Adam7
// passes put in place, and every colour type and bit depth turned into
// 8-bit RGBA as a browser shows it (16-bit samples by their high byte, tRNS
// applied).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tools/foundation/problem.h"

namespace tamrivo::tool {

struct PngFormat {
  int bitDepth = 8;
  int colourType = 6;
  bool interlaced = false;
  std::vector<std::array<std::uint8_t, 4>> palette;            // RGBA, tRNS applied
  std::optional<std::array<std::uint16_t, 3>> transparentKey;  // grey, or red, green, blue
};

// Whether IHDR's bit depth and colour type go together.
bool validPngFormat(int bitDepth, int colourType);

// Where the image's lines go as they are decoded: `rgba` holds the pixels
// of line `y` at columns x0, x0 + dx, x0 + 2dx, ... (an interlaced image comes
// in passes, each pixel once).
using PngLines = std::function<void(int y, int x0, int dx, std::span<const std::uint8_t> rgba)>;

// Decodes the image of `width` × `height` whose zlib stream is the
// concatenation of `parts`, line by line, never holding more than two lines;
// with no `lines` only to learn whether it decodes. `what` names it in a
// problem ("frame 3").
Check decodePngImage(const PngFormat& format, int width, int height,
                     std::span<const std::span<const std::uint8_t>> parts, const std::string& what,
                     const PngLines& lines);

}  // namespace tamrivo::tool
