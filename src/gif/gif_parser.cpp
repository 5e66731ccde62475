#include "gif/gif_parser.h"

#include <algorithm>
#include <new>

#include "gif/decode_budget.h"
#include "gif/gif_scanner.h"
#include "gif/lzw_decoder.h"
#include "gif/row_sink.h"
#include "platform/files.h"

namespace tamrivo {

namespace {

constexpr std::int32_t initialFrameCapacity = 100;

bool atEnd(const PayloadBuffer& buffer) { return buffer.pos >= buffer.size; }

// Moves pos on by `count` bytes, but never past the end.
void skip(PayloadBuffer& buffer, std::int32_t count) {
  buffer.pos = buffer.size - buffer.pos <= count ? buffer.size : buffer.pos + count;
}

// The byte at pos, or 0 past the end; the format's own end tests decide what
// a missing byte means.
std::uint8_t takeByte(PayloadBuffer& buffer) {
  if (atEnd(buffer)) return 0;
  return buffer.data[buffer.pos++];
}

std::int32_t takeWord(PayloadBuffer& buffer) {
  const std::int32_t low = takeByte(buffer);
  return low | takeByte(buffer) << 8;
}

// Steps over data sub-blocks up to and including the zero-length terminator.
void skipSubBlocks(PayloadBuffer& buffer) {
  if (atEnd(buffer)) return;
  const GifBytes gif(buffer.data, static_cast<std::size_t>(buffer.size));
  buffer.pos =
      static_cast<std::int32_t>(subBlocksFrom(gif, static_cast<std::size_t>(buffer.pos)).end);
}

std::uint32_t packedColor(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return blue << 16 | green << 8 | red;
}

void readColorTable(ColorTable& table, std::uint8_t n, PayloadBuffer& buffer) {
  table.count = colorTableCount(n);
  // The entries the buffer holds whole without a test per byte: on a small
  // image, the table costs as much as the pixels.
  const std::int32_t whole = std::min(table.count, (buffer.size - buffer.pos) / 3);
  const std::uint8_t* rgb = buffer.data + buffer.pos;
  for (std::int32_t i = 0; i < whole; ++i, rgb += 3) {
    table.colors[i] = packedColor(rgb[0], rgb[1], rgb[2]);
  }
  buffer.pos += 3 * whole;
  for (std::int32_t i = whole; i < table.count; ++i) {
    const std::uint32_t red = takeByte(buffer);
    const std::uint32_t green = takeByte(buffer);
    table.colors[i] = packedColor(red, green, takeByte(buffer));
  }
}

// The header and the global colour table; false when the stream ends there.
bool readScreen(Animation& animation, PayloadBuffer& buffer) {
  skip(buffer, static_cast<std::int32_t>(signatureLength));  // any signature is accepted
  animation.screenWidth = takeWord(buffer);
  animation.screenHeight = takeWord(buffer);
  const std::uint8_t packed = takeByte(buffer);
  skip(buffer, 2);  // background colour index, pixel aspect ratio
  if (atEnd(buffer)) return false;
  if ((packed & colorTableFlag) == 0) return true;
  readColorTable(animation.globalColors, packed & colorTableSizeBits, buffer);
  return !atEnd(buffer);
}

// Steps over one extension, keeping a graphic control extension's delay as
// the pending one. False when a graphic control extension is malformed.
bool readExtension(PayloadBuffer& buffer, std::int32_t& pendingDelay) {
  if (takeByte(buffer) != graphicControlLabel) {
    skipSubBlocks(buffer);
    return true;
  }
  if (takeByte(buffer) != graphicControlBlockSize) return false;
  takeByte(buffer);  // disposal and transparency play no part
  pendingDelay = takeWord(buffer);
  takeByte(buffer);  // transparent colour index
  return takeByte(buffer) == 0;
}

// The image descriptor: the frame's place, and its local colour table
// stepped over, since every frame is drawn through the global palette.
void readDescriptor(AnimationFrame& frame, PayloadBuffer& buffer) {
  frame.left = takeWord(buffer);
  frame.top = takeWord(buffer);
  frame.width = takeWord(buffer);
  frame.height = takeWord(buffer);
  const std::uint8_t packed = takeByte(buffer);
  frame.interlaced = packed & interlaceFlag;
  skip(buffer, static_cast<std::int32_t>(colourTableBytes(packed)));
}

// Decodes the image's pixels into `frame`, each image with a fresh decode
// state; false when its data gives fewer lines than the frame has (the row
// sink lets go of the source after the last line).
bool decodeImage(AnimationFrame& frame, PayloadBuffer& buffer, LzwDecoder& decoder) {
  const bool hasLines = frame.width > 0 && frame.height > 0;
  if (atEnd(buffer)) return !hasLines;
  createBitmap(frame.bitmap, frame.width, frame.height);
  DecodeState state{&buffer, &frame.bitmap, 0, frame.interlaced};
  // Unless the decoder read the terminator itself, the stream may still be
  // inside the image data: the next block starts after its terminator.
  if (decodeImageData(decoder, state, frame.width) != LzwEnd::terminatorBeforeEndCode) {
    skipSubBlocks(buffer);
  }
  return !hasLines || state.decodeSource == nullptr;
}

AnimationFrame** allocateFrameList(std::int32_t capacity) {
  return static_cast<AnimationFrame**>(
      platform::allocateBlock(static_cast<std::size_t>(capacity) * sizeof(AnimationFrame*)));
}

// Makes room for one more frame, doubling the list so that appending stays
// linear; false when the memory cannot be had.
bool reserveFrameSlot(Animation& animation) {
  if (animation.frameCount < animation.frameCapacity) return true;
  const std::int32_t capacity = std::min(2 * animation.frameCapacity, maxFrameCount);
  AnimationFrame** frames = allocateFrameList(capacity);
  if (frames == nullptr) return false;
  std::copy_n(animation.frames, animation.frameCount, frames);
  platform::releaseBlock(animation.frames);
  animation.frames = frames;
  animation.frameCapacity = capacity;
  return true;
}

// Reads one image into a new frame at the end of the list, counting its
// pixels in `pixelBytesSoFar` and noting it in `result` when its data is
// broken; false with `result.end` set, as for a failed allocation, when the
// memory for it cannot be had or the frame would exceed the decode budget.
bool appendImage(Animation& animation, PayloadBuffer& buffer, LzwDecoder& decoder,
                 std::int32_t delay, std::uint64_t& pixelBytesSoFar, GifParseResult& result) {
  AnimationFrame place{};  // its bitmap starts empty
  readDescriptor(place, buffer);
  if (!fitsDecodeBudget(static_cast<std::uint64_t>(animation.frameCount), pixelBytesSoFar,
                        pixelBlockBytes(place.width, place.height))) {
    result.end = GifEnd::pastBudget;
    return false;
  }
  void* block =
      reserveFrameSlot(animation) ? platform::allocateBlock(sizeof(AnimationFrame)) : nullptr;
  if (block == nullptr) {
    result.end = GifEnd::outOfMemory;
    return false;
  }
  auto* frame = new (block) AnimationFrame(place);
  if (!decodeImage(*frame, buffer, decoder) && result.firstBrokenImage < 0) {
    result.firstBrokenImage = animation.frameCount;
  }
  frame->delay = delay;
  pixelBytesSoFar += pixelBlockBytes(frame->width, frame->height);
  animation.frames[animation.frameCount++] = frame;
  return true;
}

// The block loop after the screen: how it ends, and where.
void readBlocks(Animation& animation, PayloadBuffer& buffer, LzwDecoder& decoder,
                GifParseResult& result) {
  std::int32_t pendingDelay = 0;  // 0 is also what a frame without one gets
  std::uint64_t pixelBytes = 0;
  while (!atEnd(buffer)) {
    switch (takeByte(buffer)) {
      case extensionIntroducer:
        if (!readExtension(buffer, pendingDelay)) {
          result.end = atEnd(buffer) ? GifEnd::dataEndedEarly : GifEnd::badBlock;
          return;
        }
        break;
      case imageSeparator:
        if (!appendImage(animation, buffer, decoder, pendingDelay, pixelBytes, result)) return;
        pendingDelay = 0;
        break;
      case gifTrailer:
        result.end = GifEnd::complete;
        return;
      default:  // anything else where a block should start
        result.end = GifEnd::badBlock;
        return;
    }
  }
  result.end = GifEnd::dataEndedEarly;
}

}  // namespace

GifParseResult parseGif(Animation& animation, PayloadBuffer& buffer) {
  GifParseResult result;
  animation.frameCount = 0;
  animation.frameCapacity = initialFrameCapacity;
  animation.frames = allocateFrameList(initialFrameCapacity);
  if (animation.frames == nullptr) {
    result.end = GifEnd::outOfMemory;
  } else if (!readScreen(animation, buffer)) {
    result.end = GifEnd::dataEndedEarly;
  } else if (void* block = platform::allocateBlock(sizeof(LzwDecoder))) {
    // Too large for a thread's stack. Default-initialised: its tables need no clearing.
    readBlocks(animation, buffer, *new (block) LzwDecoder, result);
    platform::releaseBlock(block);
  } else {
    result.end = GifEnd::outOfMemory;
  }
  result.offset = buffer.pos;
  return result;
}

}  // namespace tamrivo
