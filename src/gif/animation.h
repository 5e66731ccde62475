#pragma once
// The decoded GIF: logical screen, global colour table and the frames in
// stream order, each with its own decoded bitmap.
#include <cstdint>

#include "picture/indexed_bitmap.h"
#include "picture/rect.h"

namespace tamrivo {

struct ColorTable {
  std::int32_t count;         // 2 to 256 when a table was read, else 0
  std::uint32_t colors[256];  // 0x00BBGGRR
};

struct AnimationFrame {
  std::int32_t left;
  std::int32_t top;
  std::int32_t width;
  std::int32_t height;
  std::uint32_t interlaced;  // 0x40 when interlaced, else 0
  IndexedBitmap bitmap;
  std::int32_t delay;  // hundredths of a second
};

struct Animation {
  std::int32_t screenWidth;
  std::int32_t screenHeight;
  ColorTable globalColors;
  AnimationFrame** frames;  // null before a parse and after releaseFrames
  std::int32_t frameCount;
  std::int32_t frameCapacity;
};

// The frame's bitmap, with rect set to its place on the logical screen; null
// (rect untouched) when the frame has no pixels.
const IndexedBitmap* frameRect(const AnimationFrame& frame, Rect& rect);

// Releases every frame, its pixels and the frame list; safe to call again.
void releaseFrames(Animation& animation);

}  // namespace tamrivo
