#pragma once
#include "gif/animation.h"
#include "gif/gif_scanner.h"
#include "gif/row_sink.h"
#include "payload/payload_buffer.h"

namespace tamrivo {

// How a parse ended. Every frame read so far stays in the animation.
struct GifParseResult {
  // complete, noTrailer, cutBlock, badBlock (a byte that starts no block, or
  // a malformed graphic control extension), outOfMemory or pastBudget; `at`
  // counts from the stream's start.
  GifStopRecord stop;
  // The first image whose data a decoder stops on (a bad minimum code size,
  // or fewer lines than its height before its data ends), -1 when none; its
  // frame is kept, with the lines decoded.
  std::int32_t firstBrokenImage = -1;
};

// Fills `animation` from the GIF stream `gif`, read where it lies, decoding
// every frame. The player judges the result by the global colour table's
// count and by frameCount; the tools report the result too. With a
// receiver, the frames' lines go to it as they are decoded and the frames
// keep no pixels.
GifParseResult parseGif(Animation& animation, GifBytes gif, LineReceiver* receiver = nullptr);

// The same for the stream in `buffer` from its pos onward, which moves to
// where the parse ended (the stop's offsets count from the buffer's start).
GifParseResult parseGif(Animation& animation, PayloadBuffer& buffer);

}  // namespace tamrivo
