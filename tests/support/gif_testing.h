#pragma once
// Helpers for the GIF tests: byte arrays, a buffer over them and the pixels
// of a bitmap in picture order.
#include <cstdint>
#include <vector>

#include "gif/animation.h"
#include "gif/parsed_gif.h"
#include "payload/payload_buffer.h"
#include "support/byte_strings.h"

namespace tamrivo::testing {

// A 3 × 2 animation with four global colours: one image with a delay of 10,
// pixels 0 1 2 / 3 2 1; and two such images, the second with a delay of 20.
extern const Bytes threeByTwoGif;
extern const Bytes twoFrameGif;

// A PayloadBuffer that holds a copy of `bytes`, read from position 0.
struct BytesBuffer : PayloadBuffer {
  explicit BytesBuffer(const Bytes& bytes);
};

// width × height pixels, the top line first; empty when there are no pixels.
Bytes pixelsTopDown(const IndexedBitmap& bitmap);

}  // namespace tamrivo::testing
