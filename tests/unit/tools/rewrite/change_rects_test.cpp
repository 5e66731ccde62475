// The rectangles that carry one picture to the next.
#include "tools/rewrite/change_rects.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamrivo::tool {
namespace {

constexpr int width = 40;
constexpr int height = 30;

// A picture of `width` × `height` with the given rectangles painted in.
std::vector<std::uint8_t> painted(const std::vector<ScreenRect>& rects) {
  std::vector<std::uint8_t> picture(width * height, 0);
  for (const ScreenRect& rect : rects) {
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) picture[y * width + x] = 1;
    }
  }
  return picture;
}

// No bound on what the partial pictures miss.
constexpr std::int64_t anyMissed = width * height;

struct ChangeCase {
  const char* name;
  std::vector<ScreenRect> painted;
  int limit;
  std::vector<ScreenRect> expected;  // in drawing order
  std::int64_t missed = anyMissed;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class Changes : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(Changes, CoverEveryChangedPixelWithFewPixelsCarried) {
  const ChangeCase& c = GetParam();
  const auto before = painted({});
  const auto after = painted(c.painted);
  const std::vector<ScreenRect> found =
      findChanges(before, after, width, {0, 0, width, height}, {c.limit, c.missed});
  EXPECT_EQ(found, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Changes,
    ::testing::Values(
        ChangeCase{"Nothing", {}, 5, {}},
        ChangeCase{"OnePixel", {{7, 9, 8, 10}}, 5, {{7, 9, 8, 10}}},
        // A cursor at the top and a clock at the bottom: two images, the
        // one with more changed pixels first.
        ChangeCase{
            "FarApartLines", {{1, 1, 3, 3}, {30, 25, 38, 28}}, 5, {{30, 25, 38, 28}, {1, 1, 3, 3}}},
        ChangeCase{"FarApartLinesWithRoomForOneImage",
                   {{1, 1, 3, 3}, {30, 25, 38, 28}},
                   1,
                   {{1, 1, 38, 28}}},
        // Carrying one line between them costs less than another image.
        ChangeCase{"CloseLines", {{4, 4, 20, 6}, {4, 7, 20, 9}}, 5, {{4, 4, 20, 9}}},
        ChangeCase{"SameLinesFarApart",
                   {{0, 5, 4, 25}, {30, 5, 40, 25}},
                   5,
                   {{30, 5, 40, 25}, {0, 5, 4, 25}}},
        // Cutting off a few pixels saves less than another image costs.
        ChangeCase{"SmallGap", {{0, 10, 2, 12}, {36, 10, 40, 12}}, 5, {{0, 10, 40, 12}}},
        // Three bands, room for two: the two nearest are joined.
        ChangeCase{"ThreeBandsRoomForTwo",
                   {{0, 0, 40, 2}, {0, 14, 40, 16}, {0, 18, 40, 20}},
                   2,
                   {{0, 14, 40, 20}, {0, 0, 40, 2}}},
        // The partial picture after the first image misses the cursor's 4
        // pixels: allowed at 4, not at 3.
        ChangeCase{"MissesNoMoreThanAllowed",
                   {{1, 1, 3, 3}, {30, 25, 38, 28}},
                   5,
                   {{30, 25, 38, 28}, {1, 1, 3, 3}},
                   4},
        ChangeCase{
            "MissesMoreThanAllowed", {{1, 1, 3, 3}, {30, 25, 38, 28}}, 5, {{1, 1, 38, 28}}, 3},
        // Two far-apart halves of a picture that moves: cutting them apart
        // would show one half without the other.
        ChangeCase{
            "HalvesOfAMovingPicture", {{0, 0, 10, 10}, {30, 20, 40, 30}}, 5, {{0, 0, 40, 30}}, 12},
        // Three spots: with room for one more than the first, only a cut
        // that leaves the others' pixels within the allowance is made,
        // the smallest spot cut off.
        ChangeCase{"CutsOnlyWhatTheAllowanceLets",
                   {{0, 0, 10, 10}, {30, 0, 40, 6}, {30, 26, 32, 30}},
                   5,
                   {{0, 0, 40, 10}, {30, 26, 32, 30}},
                   8}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Changes, LookOnlyInsideTheRegion) {
  const auto before = painted({});
  const auto after = painted({{1, 1, 3, 3}, {30, 25, 38, 28}});
  EXPECT_EQ(findChanges(before, after, width, {20, 20, 40, 30}, {5, anyMissed}),
            (std::vector<ScreenRect>{{30, 25, 38, 28}}));
}

// Staircases cut across columns and lines alike: each piece is the bounds of
// the changes it holds, and together they hold every change.
TEST(Changes, CutAStaircaseIntoPiecesThatHoldEveryChange) {
  constexpr int side = 400;
  for (const bool rising : {false, true}) {
    SCOPED_TRACE(rising ? "rising" : "falling");
    std::vector<std::uint8_t> before(side * side, 0);
    std::vector<std::uint8_t> after = before;
    for (int y = 0; y < side; ++y) {
      const int length = rising ? y + 1 : side - y;
      for (int x = 0; x < length; ++x) after[y * side + x] = 1;
    }
    const std::vector<ScreenRect> found =
        findChanges(before, after, side, {0, 0, side, side}, {8, side * side});
    ASSERT_EQ(found.size(), 8u);
    std::int64_t covered = 0;
    std::vector<std::uint8_t> shown = before;
    for (const ScreenRect& rect : found) {
      covered += static_cast<std::int64_t>(rect.width()) * rect.height();
      for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) shown[y * side + x] = after[y * side + x];
      }
    }
    EXPECT_EQ(shown, after);
    // Eight steps carry 1/16 of the square beside the triangle's half.
    EXPECT_LE(covered, side * side / 2 + side * side / 16 + 8 * side);
  }
}

}  // namespace
}  // namespace tamrivo::tool
