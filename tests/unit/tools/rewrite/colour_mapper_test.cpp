// The mapper's search against a look at every palette entry in order: the
// nearest entry by the perceptual distance, the lowest index among ties.
#include "tools/rewrite/colour_mapper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace tamrivo::tool {
namespace {

std::uint8_t nearestByLookingAtAll(const ColourList& palette, Colour colour) {
  std::size_t best = 0;
  std::int32_t bestDistance = std::numeric_limits<std::int32_t>::max();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::int32_t d = perceptualDistance(colour, palette[i]);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<std::uint8_t>(best);
}

ColourList randomColours(std::size_t count, std::uint32_t seed, std::uint32_t mask = 0xFFFFFF) {
  std::mt19937 random(seed);
  ColourList colours;
  for (std::size_t i = 0; i < count; ++i) colours.push_back(random() & mask);
  return colours;
}

struct PaletteCase {
  const char* name;
  ColourList palette;
};

void PrintTo(const PaletteCase& c, std::ostream* out) { *out << c.name; }

ColourList greys() {
  ColourList colours;
  for (std::uint32_t level = 0; level < 256; level += 5)
    colours.push_back(rgb(level, level, level));
  return colours;
}

// Every entry twice, and entries of one green that differ only in red and
// blue, so that equally near entries lie on both sides of a colour's green.
ColourList ties() {
  ColourList colours;
  for (std::uint32_t i = 0; i < 64; ++i) colours.push_back(rgb(i * 4, 128, 255 - i * 4));
  for (std::uint32_t i = 0; i < 64; ++i) colours.push_back(rgb(255 - i * 4, 128 + (i % 3), i * 4));
  const ColourList again = colours;
  colours.insert(colours.end(), again.begin(), again.end());
  return colours;
}

class ColourMapperSearch : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(ColourMapperSearch, FindsWhatALookAtEveryEntryFinds) {
  const ColourList& palette = GetParam().palette;
  ColourMapper mapper(palette);
  // Colours everywhere, the palette's own, and near misses of them.
  ColourList colours = randomColours(20000, 7);
  for (const Colour entry : palette) {
    colours.push_back(entry);
    colours.push_back(entry ^ 0x010101);
    colours.push_back(entry ^ 0x030000);
  }
  for (const Colour colour : colours) {
    ASSERT_EQ(mapper.indexOf(colour), nearestByLookingAtAll(palette, colour))
        << "colour " << std::hex << colour;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, ColourMapperSearch,
    ::testing::Values(PaletteCase{"Random256", randomColours(256, 1)},
                      PaletteCase{"RandomFew", randomColours(5, 2)},
                      PaletteCase{"CoarseLevels", randomColours(256, 3, 0xC0C0C0)},
                      PaletteCase{"Greys", greys()}, PaletteCase{"Ties", ties()},
                      PaletteCase{"OneEntry", {rgb(10, 200, 30)}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tamrivo::tool
