#include "picture/indexed_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "knobs/failure_knobs.h"
#include "platform/win32.h"
#include "window/draw_bitmap.h"

namespace tamrivo {
namespace {

class Bitmap : public ::testing::Test {
 protected:
  void TearDown() override {
    releaseBitmap(bitmap);
    platform::testing::failAllocationsAfter(-1);
  }
  IndexedBitmap bitmap{};
};

TEST_F(Bitmap, StrideIsWidthRoundedUpToFour) {
  const struct {
    std::int32_t width;
    std::int32_t stride;
  } cases[] = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {356, 356}, {65535, 65536}};
  for (const auto& c : cases) {
    IndexedBitmap b{};
    initBitmapHeader(b, c.width, 1);
    EXPECT_EQ(b.stride, c.stride) << "width " << c.width;
  }
}

TEST_F(Bitmap, HeaderAndColourIndicesFormTheBitmapInfo) {
  createBitmap(bitmap, 5, 3);
  const auto* bytes = reinterpret_cast<const unsigned char*>(bitmapInfo(bitmap));
  // Every header field, little-endian, in the order of BITMAPINFOHEADER.
  const unsigned char expectedHeader[40] = {40, 0, 0, 0,   // biSize
                                            5,  0, 0, 0,   // biWidth
                                            3,  0, 0, 0,   // biHeight: positive, bottom-up
                                            1,  0,         // biPlanes
                                            8,  0,         // biBitCount
                                            0,  0, 0, 0,   // biCompression BI_RGB
                                            24, 0, 0, 0,   // biSizeImage: stride 8 × 3 lines
                                            0,  0, 0, 0,   // biXPelsPerMeter
                                            0,  0, 0, 0,   // biYPelsPerMeter
                                            0,  1, 0, 0,   // biClrUsed 256
                                            0,  0, 0, 0};  // biClrImportant
  EXPECT_EQ(std::memcmp(bytes, expectedHeader, 40), 0);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(bytes[40 + 2 * i], i & 0xFF);
    EXPECT_EQ(bytes[40 + 2 * i + 1], 0);
  }
  EXPECT_EQ(bitmap.ownsPixels, 1u);
}

TEST_F(Bitmap, CopyHandsOverItsOwnBitmapInfo) {
  initBitmapHeader(bitmap, 5, 3);
  IndexedBitmap copy = bitmap;
  initBitmapHeader(bitmap, 9, 9);
  EXPECT_EQ(bitmapInfo(copy)->biWidth, 5);
  EXPECT_EQ(bitmapInfo(copy)->biHeight, 3);
}

TEST_F(Bitmap, NewPixelsAreClearedAndRowsRunBottomUp) {
  createBitmap(bitmap, 4, 3);
  ASSERT_NE(bitmap.pixels, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bitmap.pixels[i], 0);
  EXPECT_EQ(rowAddress(bitmap, 0, 0), bitmap.pixels);
  EXPECT_EQ(rowAddress(bitmap, 0, 2), bitmap.pixels + 8);
  EXPECT_EQ(rowAddress(bitmap, 3, 1), bitmap.pixels + 7);
}

TEST_F(Bitmap, BlockThatCannotBeHadLeavesPixelsNull) {
  platform::testing::failAllocationsAfter(0);
  createBitmap(bitmap, 10, 10);
  EXPECT_EQ(bitmap.pixels, nullptr);
  EXPECT_EQ(bitmap.ownsPixels, 1u);
  releaseBitmap(bitmap);  // frees nothing, must not crash
}

TEST_F(Bitmap, LargestPictureSizeDoesNotWrap) {
  // 65536 × 65535 bytes is just under 4 GiB: in 32-bit arithmetic with one
  // more line it would wrap to a tiny block. The size must be exact or the
  // block absent.
  createBitmap(bitmap, 65535, 65535);
  if (bitmap.pixels != nullptr) {
    rowAddress(bitmap, 65534, 65534)[0] = 7;  // the last pixel is inside the block
    EXPECT_EQ(*rowAddress(bitmap, 65534, 65534), 7);
  }
  EXPECT_EQ(bitmap.header.biSizeImage, 65536u * 65535u);
}

TEST_F(Bitmap, ReleaseOfAnEmptyBitmapDoesNothing) {
  IndexedBitmap empty{};
  releaseBitmap(empty);
  EXPECT_EQ(empty.pixels, nullptr);
}

// The player draws at the bitmap's own size, the maker's preview scaled up
// or down: the whole bitmap each time, into the area asked for.
TEST_F(Bitmap, DrawIsOneStretchDIBitsOfTheWholeBitmapIntoTheArea) {
  createBitmap(bitmap, 5, 3);
  HDC dc = reinterpret_cast<HDC>(0x10);
  const struct { int x, y, width, height; } areas[] = {{-7, -2, 5, 3}, {4, 6, 15, 9}, {0, 1, 2, 1}};
  for (const auto& area : areas) {
    standin::reset();
    const int result = drawBitmap(bitmap, dc, area.x, area.y, area.width, area.height);
    ASSERT_EQ(standin::calls().size(), 1u);
    std::ostringstream expected;
    expected << "StretchDIBits(0x10, " << area.x << ", " << area.y << ", " << area.width << ", "
             << area.height << ", 0, 0, 5, 3, 0x" << std::hex
             << reinterpret_cast<std::uintptr_t>(bitmap.pixels) << ", 0x"
             << reinterpret_cast<std::uintptr_t>(bitmapInfo(bitmap)) << std::dec
             << ", 1, 13369376)";
    EXPECT_EQ(standin::calls()[0], expected.str());
    EXPECT_EQ(result, 3);
  }
}

}  // namespace
}  // namespace tamrivo
