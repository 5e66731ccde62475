#pragma once
// The one picture type: an 8-bit bottom-up device-independent bitmap whose
// colour table holds palette indices, so pixel value v shows palette entry v.
#include <cstdint>

namespace tamrivo {

// The Windows BITMAPINFOHEADER, laid out field for field, so the portable
// core needs no Windows header.
struct BitmapInfoHeader {
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct IndexedBitmap {
  std::int32_t width;
  std::int32_t height;
  std::int32_t stride;  // bytes per storage row: width rounded up to 4
  BitmapInfoHeader header;
  std::uint16_t colorIndices[256];  // directly after header: together a BITMAPINFO
  std::uint32_t ownsPixels;
  std::uint8_t* pixels;  // storage row 0 is the bottom line; null when there is none
};

// The BITMAPINFO that drawing hands over: taken where it is used, so that a
// copy of a bitmap gives its own.
inline const BitmapInfoHeader* bitmapInfo(const IndexedBitmap& bitmap) { return &bitmap.header; }

void initBitmapHeader(IndexedBitmap& bitmap, std::int32_t width, std::int32_t height);
// The size of the pixel block that createBitmap asks for; 64 bits, so that a
// 65535 × 65535 picture cannot wrap into a small block on a 32-bit system.
std::uint64_t pixelBlockBytes(std::int32_t width, std::int32_t height);
// Pixels start cleared to 0; `pixels` stays null when the block cannot be had
// or its size does not fit the address space.
void createBitmap(IndexedBitmap& bitmap, std::int32_t width, std::int32_t height);
void releaseBitmap(IndexedBitmap& bitmap);
// The pixel at column x of storage row `row` (0 = bottom line); unchecked.
inline std::uint8_t* rowAddress(const IndexedBitmap& bitmap, std::int32_t x, std::int32_t row) {
  return bitmap.pixels + static_cast<std::intptr_t>(row) * bitmap.stride + x;
}

}  // namespace tamrivo
