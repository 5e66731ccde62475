#pragma once
// Helpers for the GIF tests: byte arrays, a buffer over them, a parse that
// cleans up after itself, and the pixels of a bitmap in picture order.
#include <cstdint>
#include <vector>

#include "gif/animation.h"
#include "payload/payload_buffer.h"

namespace tamrivo::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b);
// The first `length` bytes.
Bytes prefix(const Bytes& bytes, std::size_t length);

// A PayloadBuffer that holds a copy of `bytes`, read from position 0.
struct BytesBuffer : PayloadBuffer {
  explicit BytesBuffer(const Bytes& bytes);
};

// The animation parsed from `bytes`; its frames are released with it.
struct ParsedGif {
  explicit ParsedGif(const Bytes& bytes);
  ~ParsedGif();
  ParsedGif(const ParsedGif&) = delete;
  ParsedGif& operator=(const ParsedGif&) = delete;

  Animation animation{};
};

// width × height pixels, the top line first; empty when there are no pixels.
Bytes pixelsTopDown(const IndexedBitmap& bitmap);

}  // namespace tamrivo::testing
