#pragma once
// The two ends of the LZW decoder: the byte source it pulls image data from
// and the row sink that places its lines into the frame's bitmap, with the
// row order of interlaced images.
#include <cstdint>

#include "gif/gif_scanner.h"
#include "picture/indexed_bitmap.h"

namespace tamrivo {

// Where lines go instead of into the frames' bitmaps: a reader that writes
// each line out as it comes never holds a whole frame, which may be a
// gigabyte. Plain function pointers, so that the player carries no vtable.
struct LineReceiver {
  // The image of frame `frameIndex`, `width` × `height`: its lines follow.
  void (*startImage)(LineReceiver& self, std::int32_t frameIndex, std::int32_t width,
                     std::int32_t height);
  // `count` pixels, at most the image's width, as image row `row` (from the
  // top); rows come in the image's own order, interlaced or not.
  void (*takeLine)(LineReceiver& self, std::int32_t row, const std::uint8_t* line,
                   std::int32_t count);
};

// What the decoder's two ends share for the one image being decoded. The
// parser fills it right before it asks for the image's data.
struct DecodeState {
  GifSubBlockCursor* decodeSource;       // null once the last row has been written
  IndexedBitmap* decodeTarget;           // null: lines are ignored
  std::int32_t decodeRow;                // image row, from the top, of the next line
  std::uint32_t decodeInterlaced;        // nonzero: rows arrive in the four-pass order
  std::int32_t decodedLines = 0;         // lines the sink has taken
  LineReceiver* lineReceiver = nullptr;  // null: lines go to the target's pixels
};

// The source's next byte, 0 to 255, or -1 when it is detached or exhausted
// (the cursor then stays where it is).
int nextDataByte(DecodeState& state);

// Stores up to the target's width of `count` pixels as image row decodeRow
// (or hands them to the line receiver), counts the line, moves on to the
// next row and detaches the source after the last one.
void emitRow(DecodeState& state, const std::uint8_t* line, std::int32_t count);

// Stores `count` lines of `width` pixels that lie one after another, as
// emitRow would one by one: a decoder hands its finished lines over at once.
void emitRows(DecodeState& state, const std::uint8_t* lines, std::int32_t count,
              std::int32_t width);

// The image row after `row` in an image of `height` rows; a value at or past
// `height` means the image is complete.
std::int32_t nextRowIndex(const DecodeState& state, std::int32_t row, std::int32_t height);

}  // namespace tamrivo
