#include "support/gif_testing.h"

#include <algorithm>

#include "gif/gif_parser.h"

namespace tamrivo::testing {

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes prefix(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

BytesBuffer::BytesBuffer(const Bytes& bytes)
    : PayloadBuffer(static_cast<std::int32_t>(bytes.size())) {
  std::copy(bytes.begin(), bytes.end(), data);
}

ParsedGif::ParsedGif(const Bytes& bytes) {
  BytesBuffer buffer(bytes);
  parseGif(animation, buffer);
}

ParsedGif::~ParsedGif() { releaseFrames(animation); }

Bytes pixelsTopDown(const IndexedBitmap& bitmap) {
  Bytes pixels;
  if (bitmap.pixels == nullptr) return pixels;
  for (std::int32_t y = 0; y < bitmap.height; ++y) {
    const std::uint8_t* row = rowAddress(bitmap, 0, bitmap.height - 1 - y);
    pixels.insert(pixels.end(), row, row + bitmap.width);
  }
  return pixels;
}

}  // namespace tamrivo::testing
