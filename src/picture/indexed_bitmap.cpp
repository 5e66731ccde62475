/*
 * Builds 8-bit bitmaps in two stages: initBitmapHeader sets the geometry, the embedded header and
 * an identity colour table with no pixels, then createBitmap adds a cleared block that the bitmap
 * owns. The rounded row width decides both the stride and the block size, so the two agree.
 * releaseBitmap frees owned blocks only.
 */
#include "picture/indexed_bitmap.h"

#include <cstddef>
#include <limits>

#include "platform/files.h"

namespace tamrivo {

namespace {
std::uint32_t rowStride(std::int32_t width) {
  // DIB rows end on a 4-byte boundary: width 5 gives 8 & ~3 = 8, and width 8 gives 11 & ~3 = 8.
  return (static_cast<std::uint32_t>(width) + 3u) & ~3u;
}
}  // namespace

void initBitmapHeader(IndexedBitmap& bitmap, std::int32_t width, std::int32_t height) {
  bitmap.ownsPixels = 0;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.stride = static_cast<std::int32_t>(rowStride(width));
  bitmap.pixels = nullptr;
  bitmap.header = BitmapInfoHeader{
      .biSize = 40,
      .biWidth = width,
      .biHeight = height,
      .biPlanes = 1,
      .biBitCount = 8,
      .biCompression = 0,
      .biSizeImage = static_cast<std::uint32_t>(bitmap.stride) * static_cast<std::uint32_t>(height),
      .biXPelsPerMeter = 0,
      .biYPelsPerMeter = 0,
      .biClrUsed = 256,
      .biClrImportant = 0,
  };
  for (std::uint16_t i = 0; i < 256; ++i) bitmap.colorIndices[i] = i;
}

std::uint64_t pixelBlockBytes(std::int32_t width, std::int32_t height) {
  return std::uint64_t{rowStride(width)} * static_cast<std::uint32_t>(height);
}

void createBitmap(IndexedBitmap& bitmap, std::int32_t width, std::int32_t height) {
  initBitmapHeader(bitmap, width, height);
  bitmap.ownsPixels = 1;
  const std::uint64_t bytes = pixelBlockBytes(width, height);
  // Without this test the cast below would cut an oversized request down to a small block where
  // size_t has 32 bits.
  if (bytes > std::numeric_limits<std::size_t>::max()) return;
  bitmap.pixels = static_cast<std::uint8_t*>(
      platform::allocateBlock(static_cast<std::size_t>(bytes), platform::BlockContents::cleared));
}

void releaseBitmap(IndexedBitmap& bitmap) {
  // ownsPixels is 1 even after a failed allocation, so the pointer is tested too.
  if (bitmap.ownsPixels != 0 && bitmap.pixels != nullptr) platform::releaseBlock(bitmap.pixels);
}

}  // namespace tamrivo
