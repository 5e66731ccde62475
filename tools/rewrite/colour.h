#pragma once
// Colours of the rewrite's pictures: 0x00RRGGBB, with one value outside that
// range for a pixel that no image has covered yet.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tamrivo::tool {

using Colour = std::uint32_t;
// Any number of colours, 0x00RRGGBB: a GIF's table as the rewrite reads it,
// or a palette it chooses. The player's own table is ColorTable, 256 packed
// 0x00BBGGRR entries at most.
using ColourList = std::vector<Colour>;

inline constexpr Colour transparentPixel = 0xFF000000u;

constexpr Colour rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return red << 16 | green << 8 | blue;
}
constexpr int redOf(Colour colour) { return static_cast<int>(colour >> 16 & 0xFF); }
constexpr int greenOf(Colour colour) { return static_cast<int>(colour >> 8 & 0xFF); }
constexpr int blueOf(Colour colour) { return static_cast<int>(colour & 0xFF); }

// Weights of the channels in the perceptual distance: the eye sees
// differences in green best, then in blue and red.
inline constexpr int redWeight = 2;
inline constexpr int greenWeight = 4;
inline constexpr int blueWeight = 3;

// Squared distance, each channel by its weight.
constexpr std::int32_t perceptualDistance(Colour a, Colour b) {
  const int red = redOf(a) - redOf(b);
  const int green = greenOf(a) - greenOf(b);
  const int blue = blueOf(a) - blueOf(b);
  return redWeight * red * red + greenWeight * green * green + blueWeight * blue * blue;
}

// A colour written as #rrggbb; none when it is written otherwise.
std::optional<Colour> parseColour(std::string_view text);

}  // namespace tamrivo::tool
