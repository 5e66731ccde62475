/*
 * Checks compositeFrame, which copies an indexed frame onto an indexed canvas and rewrites the
 * caller's rectangle to the part that survives clipping. The tests fill the canvas with one
 * background value, give the frame values computed from the position, composite, and compare the
 * canvas with the same formula. The rectangle goes in as a variable and is changed by the call, so
 * its new edges are checked beside the pixels. Two parameterised suites cover clipping and the
 * colour key; the last test covers bitmaps with a header but no pixels.
 */
#include "picture/compositing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace tamrivo {
namespace {

// The key test's frame holds every byte value, so its pixel (8, 12), 16 * 12 + 8 = 200, looks the
// same copied or not.
constexpr std::uint8_t background = 200;

// A created bitmap that frees its pixels again.
struct OwnedBitmap {
  IndexedBitmap bitmap{};
  OwnedBitmap(std::int32_t width, std::int32_t height) { createBitmap(bitmap, width, height); }
  ~OwnedBitmap() { releaseBitmap(bitmap); }
  // A copy would hold the same pixel block, and both destructors would release it.
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;
};

// Line y counted from the top, read straight from the bottom-up storage.
std::uint8_t& pixel(IndexedBitmap& b, std::int32_t x, std::int32_t y) {
  return b.pixels[(b.height - 1 - y) * b.stride + x];
}

void fillEveryByte(IndexedBitmap& b, std::uint8_t value) {
  // The count uses the stride, not the width, so padding bytes get the value too.
  for (std::int32_t i = 0; i < b.stride * b.height; ++i) b.pixels[i] = value;
}

// No source pixel equals the background, and neighbours differ, so a pixel
// taken from the wrong row or column shows.
std::uint8_t sourceValue(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint8_t>(1 + (x + 7 * y) % 150);
}

void fillSource(IndexedBitmap& source) {
  // sourceValue yields 1 to 150, so a 0 on the canvas betrays a copy that strayed into the
  // source's padding.
  fillEveryByte(source, 0);
  for (std::int32_t y = 0; y < source.height; ++y) {
    for (std::int32_t x = 0; x < source.width; ++x) pixel(source, x, y) = sourceValue(x, y);
  }
}

// One call and its outcome. When expectedRect is empty, no canvas pixel lies inside it and the two
// first-source fields go unused.
struct ClipCase {
  const char* name;
  std::int32_t sourceWidth;
  std::int32_t sourceHeight;
  Rect rect;
  std::int32_t sourceX;
  std::int32_t sourceY;
  // Empty results have exact edges as well, such as {400, 0, 356, 50}, whose left lies past its
  // right.
  Rect expectedRect;
  // The source pixel that lands at the expected rectangle's top-left corner.
  std::int32_t firstSourceColumn;
  std::int32_t firstSourceLine;
};

class ClippingOnTheCanvas : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClippingOnTheCanvas, WritesExactlyTheClippedRectangleFromTheRightSourcePixels) {
  const ClipCase& c = GetParam();
  OwnedBitmap canvas(356, 245);
  OwnedBitmap frame(c.sourceWidth, c.sourceHeight);
  fillEveryByte(canvas.bitmap, background);
  fillSource(frame.bitmap);

  Rect rect = c.rect;
  compositeFrame(canvas.bitmap, frame.bitmap, rect, c.sourceX, c.sourceY, -1);

  EXPECT_EQ(rect, c.expectedRect);
  const Rect& r = c.expectedRect;
  std::int32_t written = 0;
  for (std::int32_t y = 0; y < 245; ++y) {
    for (std::int32_t x = 0; x < 356; ++x) {
      // Right and bottom are exclusive. An empty or inverted rectangle holds no pixel, so the
      // whole canvas must then still be background.
      const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      const std::uint8_t expected =
          inside ? sourceValue(c.firstSourceColumn + x - r.left, c.firstSourceLine + y - r.top)
                 : background;
      ASSERT_EQ(pixel(canvas.bitmap, x, y), expected) << "canvas pixel (" << x << ", " << y << ")";
      written += inside;
    }
  }
  const bool empty = r.right <= r.left || r.bottom <= r.top;
  // Guards the table itself: a non-empty expected rectangle that lay wholly off the canvas would
  // count no pixel and fail here.
  EXPECT_EQ(written == 0, empty);
}

// As a source column this cannot be negated in 32 bits: 0 - int32Min is 2147483648, one too many,
// so ExtremeSourceColumn expects left to stop at int32Max.
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

// The source's size limits the rectangle as the canvas does. From origin (20, 10) a 50 × 30 source
// has 30 columns and 20 lines left, so {7, 9} ends at {37, 29}. A source column of -4 moves left
// from 0 to 4, where source column 0 lands. A left edge of -10 becomes 0 and source column 10
// comes first. In ExtremeLeftEdge the right edge is the original left plus the source's 100
// columns.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, ClippingOnTheCanvas,
    ::testing::Values(
        ClipCase{
            "InsideStaysAsItIs", 200, 38, {108, 132, 308, 170}, 0, 0, {108, 132, 308, 170}, 0, 0},
        ClipCase{"OverTheBottomRightCorner",
                 100,
                 100,
                 {300, 200, 400, 300},
                 0,
                 0,
                 {300, 200, 356, 245},
                 0,
                 0},
        ClipCase{"LeftBeyondTheCanvas", 50, 50, {400, 0, 450, 50}, 0, 0, {400, 0, 356, 50}, 0, 0},
        ClipCase{"TopBeyondTheCanvas", 50, 50, {0, 245, 50, 295}, 0, 0, {0, 245, 50, 245}, 0, 0},
        ClipCase{"WhollyLeftOfTheCanvas", 50, 50, {-100, 0, -50, 50}, 0, 0, {0, 0, -50, 50}, 0, 0},
        ClipCase{"OverTheTopLeftCorner", 100, 50, {-10, -5, 90, 45}, 0, 0, {0, 0, 90, 45}, 10, 5},
        ClipCase{"NegativeSourceColumn", 100, 50, {0, 0, 100, 50}, -4, 0, {4, 0, 100, 50}, 0, 0},
        ClipCase{"NegativeSourceLine", 100, 50, {0, 0, 100, 50}, 0, -6, {0, 6, 100, 50}, 0, 0},
        // 50 is not a multiple of 4: the source's lines are 52 bytes apart.
        ClipCase{"SourceRunsOutFromAnInnerOrigin",
                 50,
                 30,
                 {7, 9, 107, 109},
                 20,
                 10,
                 {7, 9, 37, 29},
                 20,
                 10},
        ClipCase{"WholeCanvas", 356, 245, {0, 0, 356, 245}, 0, 0, {0, 0, 356, 245}, 0, 0},
        ClipCase{"ExtremeLeftEdge",
                 100,
                 10,
                 {int32Min, 0, int32Max, 10},
                 0,
                 0,
                 {0, 0, int32Min + 100, 10},
                 0,
                 0},
        ClipCase{"ExtremeSourceColumn",
                 100,
                 10,
                 {0, 0, 10, 10},
                 int32Min,
                 0,
                 {int32Max, 0, 10, 10},
                 0,
                 0}),
    [](const auto& param) { return std::string(param.param.name); });

// The two numbers differ for key 256: cut to a byte it would be 0 and skip pixel 0, but it must
// match nothing.
struct KeyCase {
  const char* name;
  std::int32_t key;
  std::int32_t skippedValue;  // -1 when every pixel is copied
};

class ColourKey : public ::testing::TestWithParam<KeyCase> {};

// Every byte value once: a 16 × 16 frame whose pixel (x, y) is 16y + x.
TEST_P(ColourKey, LeavesTheCanvasUnderKeyPixelsAndCopiesTheRest) {
  const KeyCase& c = GetParam();
  // 30 pixels wide: the canvas's lines carry two bytes of padding.
  OwnedBitmap canvas(30, 20);
  OwnedBitmap frame(16, 16);
  fillEveryByte(canvas.bitmap, background);
  for (std::int32_t y = 0; y < 16; ++y) {
    for (std::int32_t x = 0; x < 16; ++x) {
      pixel(frame.bitmap, x, y) = static_cast<std::uint8_t>(16 * y + x);
    }
  }

  Rect rect{5, 3, 21, 19};
  compositeFrame(canvas.bitmap, frame.bitmap, rect, 0, 0, c.key);

  EXPECT_EQ(rect, (Rect{5, 3, 21, 19}));
  for (std::int32_t y = 0; y < 20; ++y) {
    // Runs to the stride of 32, not the width of 30, so the padding bytes are checked and must
    // keep the background.
    for (std::int32_t x = 0; x < canvas.bitmap.stride; ++x) {
      std::int32_t expected = background;
      if (x >= 5 && x < 21 && y >= 3 && y < 19) {
        // Canvas (12, 3) is frame pixel (7, 0) with value 7, so under Key7 it stays 200.
        const std::int32_t value = 16 * (y - 3) + (x - 5);
        if (value != c.skippedValue) expected = value;
      }
      ASSERT_EQ(pixel(canvas.bitmap, x, y), expected) << "canvas byte (" << x << ", " << y << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, ColourKey,
                         ::testing::Values(KeyCase{"NoKey", -1, -1}, KeyCase{"Key7", 7, 7},
                                           KeyCase{"Key0", 0, 0}, KeyCase{"Key255", 255, 255},
                                           KeyCase{"Key256MatchesNothing", 256, -1}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CompositingWithoutPixels, CopiesNothingAndLeavesAnEmptyRectangle) {
  OwnedBitmap canvas(356, 245);
  OwnedBitmap frame(10, 10);
  IndexedBitmap withoutPixels{};
  initBitmapHeader(withoutPixels, 10, 10);
  fillEveryByte(canvas.bitmap, background);
  fillSource(frame.bitmap);

  Rect fromEmptyFrame{0, 0, 10, 10};
  compositeFrame(canvas.bitmap, withoutPixels, fromEmptyFrame, 0, 0, -1);
  EXPECT_TRUE(fromEmptyFrame.right <= fromEmptyFrame.left ||
              fromEmptyFrame.bottom <= fromEmptyFrame.top);
  EXPECT_EQ(pixel(canvas.bitmap, 0, 0), background);

  IndexedBitmap canvasWithoutPixels{};
  initBitmapHeader(canvasWithoutPixels, 356, 245);
  Rect ontoEmptyCanvas{0, 0, 10, 10};
  // This call has a key and the one before had none, so both kinds meet a bitmap without pixels.
  compositeFrame(canvasWithoutPixels, frame.bitmap, ontoEmptyCanvas, 0, 0, 7);
  EXPECT_TRUE(ontoEmptyCanvas.right <= ontoEmptyCanvas.left ||
              ontoEmptyCanvas.bottom <= ontoEmptyCanvas.top);
}

}  // namespace
}  // namespace tamrivo
