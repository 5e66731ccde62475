// The rectangles that carry one picture to the next.
#include <gtest/gtest.h>

#include <vector>

#include "tools/convert/change_rects.h"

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

struct ChangeCase {
  const char* name;
  std::vector<ScreenRect> painted;
  int limit;
  std::vector<ScreenRect> expected;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class Changes : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(Changes, CoverEveryChangedPixelWithFewPixelsCarried) {
  const ChangeCase& c = GetParam();
  const auto before = painted({});
  const auto after = painted(c.painted);
  const std::vector<ScreenRect> found =
      findChanges(before, after, width, {0, 0, width, height}, c.limit);
  EXPECT_EQ(found, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Changes,
    ::testing::Values(
        ChangeCase{"Nothing", {}, 5, {}},
        ChangeCase{"OnePixel", {{7, 9, 8, 10}}, 5, {{7, 9, 8, 10}}},
        // A cursor at the top and a clock at the bottom: two images.
        ChangeCase{
            "FarApartLines", {{1, 1, 3, 3}, {30, 25, 38, 28}}, 5, {{1, 1, 3, 3}, {30, 25, 38, 28}}},
        ChangeCase{"FarApartLinesWithRoomForOneImage",
                   {{1, 1, 3, 3}, {30, 25, 38, 28}},
                   1,
                   {{1, 1, 38, 28}}},
        // Carrying one line between them costs less than another image.
        ChangeCase{"CloseLines", {{4, 4, 20, 6}, {4, 7, 20, 9}}, 5, {{4, 4, 20, 9}}},
        ChangeCase{"SameLinesFarApart",
                   {{0, 5, 4, 25}, {30, 5, 40, 25}},
                   5,
                   {{0, 5, 4, 25}, {30, 5, 40, 25}}},
        // Cutting off a few pixels saves less than another image costs.
        ChangeCase{"SmallGap", {{0, 10, 2, 12}, {36, 10, 40, 12}}, 5, {{0, 10, 40, 12}}},
        // Three bands, room for two: the two nearest are joined.
        ChangeCase{"ThreeBandsRoomForTwo",
                   {{0, 0, 40, 2}, {0, 14, 40, 16}, {0, 18, 40, 20}},
                   2,
                   {{0, 0, 40, 2}, {0, 14, 40, 20}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Changes, LookOnlyInsideTheRegion) {
  const auto before = painted({});
  const auto after = painted({{1, 1, 3, 3}, {30, 25, 38, 28}});
  EXPECT_EQ(findChanges(before, after, width, {20, 20, 40, 30}, 5),
            (std::vector<ScreenRect>{{30, 25, 38, 28}}));
}

}  // namespace
}  // namespace tamrivo::tool
