#include "support/gif_testing.h"

#include <algorithm>

#include "gif/gif_parser.h"

namespace tamrivo::testing {

namespace {

const Bytes threeByTwoScreen = {
    'G',  'I',  'F',  '8',  '9', 'a',  // signature and version
    0x03, 0x00, 0x02, 0x00,            // logical screen 3 × 2
    0x81,                              // packed: global colour table of 2^(1+1) = 4 entries
    0x00, 0x00,                        // background colour index, aspect ratio
    0x10, 0x20, 0x30,                  // colour 0
    0x40, 0x50, 0x60,                  // colour 1
    0xFF, 0x00, 0x00,                  // colour 2
    0x00, 0xFF, 0x00,                  // colour 3
};

Bytes threeByTwoImage(std::uint8_t delay) {
  return {
      0x21,  0xF9, 0x04, 0x00,        // graphic control extension, block size 4, packed
      delay, 0x00, 0x00, 0x00,        // delay, transparent index, terminator
      0x2C,  0x00, 0x00, 0x00, 0x00,  // image at 0, 0
      0x03,  0x00, 0x02, 0x00, 0x00,  // 3 × 2, not interlaced
      0x02,                           // LZW minimum code size
      0x04,  0x44, 0x34, 0x12, 0x05,  // one sub-block: clear, 0 1 2 3 2 1, end
      0x00,                           // end of the image data
  };
}

const Bytes endOfStream = {0x3B};  // the trailer

}  // namespace

const Bytes threeByTwoGif = threeByTwoScreen + threeByTwoImage(10) + endOfStream;
const Bytes twoFrameGif =
    threeByTwoScreen + threeByTwoImage(10) + threeByTwoImage(20) + endOfStream;

BytesBuffer::BytesBuffer(const Bytes& bytes)
    : PayloadBuffer(static_cast<std::int32_t>(bytes.size())) {
  std::copy(bytes.begin(), bytes.end(), data);
}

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
