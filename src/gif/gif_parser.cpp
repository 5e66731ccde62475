#include "gif/gif_parser.h"

#include <algorithm>
#include <new>

#include "base/limits.h"
#include "gif/gif_scanner.h"
#include "gif/lzw_decoder.h"
#include "gif/row_sink.h"
#include "platform/files.h"

namespace tamrivo {

namespace {

constexpr std::int32_t initialFrameCapacity = 100;

std::int32_t wordAt(GifBytes gif, std::size_t at) {
  return gifByteAt(gif, at) | gifByteAt(gif, at + 1) << 8;
}

std::uint32_t packedColor(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return blue << 16 | green << 8 | red;
}

void readColorTable(ColorTable& table, std::uint8_t n, GifBytes gif, std::size_t at) {
  table.count = colorTableCount(n);
  // The entries the stream holds whole without a test per byte: on a small
  // image, the table costs as much as the pixels.
  const auto whole = static_cast<std::int32_t>(
      std::min<std::size_t>(static_cast<std::size_t>(table.count), (gif.size() - at) / 3));
  const std::uint8_t* rgb = gif.data() + at;
  for (std::int32_t i = 0; i < whole; ++i, rgb += 3) {
    table.colors[i] = packedColor(rgb[0], rgb[1], rgb[2]);
  }
  for (std::int32_t i = whole; i < table.count; ++i) {
    const std::size_t entry = at + 3 * static_cast<std::size_t>(i);
    table.colors[i] =
        packedColor(gifByteAt(gif, entry), gifByteAt(gif, entry + 1), gifByteAt(gif, entry + 2));
  }
}

// The logical screen and the global colour table; false when the stream
// ends there. Any signature is accepted.
bool readScreen(Animation& animation, GifBytes gif) {
  animation.screenWidth = wordAt(gif, signatureLength);
  animation.screenHeight = wordAt(gif, signatureLength + 2);
  if (gif.size() <= screenDescriptorEnd) return false;
  const std::uint8_t packed = gif[screenPackedAt];
  if (packed & colorTableFlag) {
    readColorTable(animation.globalColors, packed & colorTableSizeBits, gif, screenDescriptorEnd);
  }
  return firstBlockOffset(gif) < gif.size();
}

// The image descriptor: the frame's place. Its local colour table is stepped
// over, since every frame is drawn through the global palette.
void readDescriptor(AnimationFrame& frame, GifBytes gif, const GifBlockScan& image) {
  const std::size_t at = image.offset + 1;
  frame.left = wordAt(gif, at);
  frame.top = wordAt(gif, at + 2);
  frame.width = wordAt(gif, at + 4);
  frame.height = wordAt(gif, at + 6);
  frame.interlaced = image.packed & interlaceFlag;
}

// Decodes the image's pixels into `frame`, or hands them to `receiver` when
// there is one, each image with a fresh decode state; false when its data
// gives fewer lines than the frame has.
bool decodeImage(AnimationFrame& frame, std::int32_t frameIndex, const GifBlockReader& blocks,
                 const GifBlockScan& image, LzwDecoder& decoder, LineReceiver* receiver) {
  const bool hasLines = frame.width > 0 && frame.height > 0;
  if (image.codeSizeOffset >= blocks.gif.size()) return !hasLines;
  if (receiver != nullptr) {
    initBitmapHeader(frame.bitmap, frame.width, frame.height);
    receiver->startImage(*receiver, frameIndex, frame.width, frame.height);
  } else {
    createBitmap(frame.bitmap, frame.width, frame.height);
  }
  return blocks.decodeImage(image, decoder, frame.bitmap, receiver).why == GifStop::complete ||
         !hasLines;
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
// broken; otherwise the reason the reading stops there: the memory for it
// cannot be had, or the frame would exceed the decode budget.
GifStop appendImage(Animation& animation, const GifBlockReader& blocks, const GifBlockScan& image,
                    LzwDecoder& decoder, LineReceiver* receiver, std::int32_t delay,
                    std::uint64_t& pixelBytesSoFar, GifParseResult& result) {
  AnimationFrame place{};  // its bitmap starts empty
  readDescriptor(place, blocks.gif, image);
  if (!fitsDecodeBudget(static_cast<std::uint64_t>(animation.frameCount), pixelBytesSoFar,
                        pixelBlockBytes(place.width, place.height))) {
    return GifStop::pastBudget;
  }
  void* block =
      reserveFrameSlot(animation) ? platform::allocateBlock(sizeof(AnimationFrame)) : nullptr;
  if (block == nullptr) return GifStop::outOfMemory;
  auto* frame = new (block) AnimationFrame(place);
  if (!decodeImage(*frame, animation.frameCount, blocks, image, decoder, receiver) &&
      result.firstBrokenImage < 0) {
    result.firstBrokenImage = animation.frameCount;
  }
  frame->delay = delay;
  pixelBytesSoFar += pixelBlockBytes(frame->width, frame->height);
  animation.frames[animation.frameCount++] = frame;
  return GifStop::reading;
}

// The block loop after the screen: how it ends, and where.
void readBlocks(Animation& animation, GifBytes gif, LzwDecoder& decoder, LineReceiver* receiver,
                GifParseResult& result) {
  GifBlockReader blocks{gif, firstBlockOffset(gif)};
  GifBlockScan block;
  std::int32_t pendingDelay = 0;  // 0 is also what a frame without one gets
  std::uint64_t pixelBytes = 0;
  while (blocks.next(block)) {
    if (block.image) {
      const GifStop stop = appendImage(animation, blocks, block, decoder, receiver, pendingDelay,
                                       pixelBytes, result);
      if (stop != GifStop::reading) {
        blocks.stopAt(stop, block.offset, std::min(block.codeSizeOffset, gif.size()));
        break;
      }
      pendingDelay = 0;
    } else if (block.label == graphicControlLabel) {
      pendingDelay = graphicControlAt(gif, block.offset).delay;
    }
  }
  result.stop = blocks.stop;
}

}  // namespace

GifParseResult parseGif(Animation& animation, GifBytes gif, LineReceiver* receiver) {
  GifParseResult result;
  animation.frameCount = 0;
  animation.frameCapacity = initialFrameCapacity;
  animation.frames = allocateFrameList(initialFrameCapacity);
  if (animation.frames == nullptr) {
    result.stop.why = GifStop::outOfMemory;
  } else if (!readScreen(animation, gif)) {
    // The stream ends in the header, or right after it.
    const GifStop why = firstBlockOffset(gif) > gif.size() ? GifStop::cutBlock : GifStop::noTrailer;
    result.stop = {why, gif.size(), gif.size()};
  } else if (void* block = platform::allocateBlock(sizeof(LzwDecoder))) {
    // Too large for a thread's stack. Default-initialised: its tables need no clearing.
    readBlocks(animation, gif, *new (block) LzwDecoder, receiver, result);
    platform::releaseBlock(block);
  } else {
    const std::size_t blocks = firstBlockOffset(gif);
    result.stop = {GifStop::outOfMemory, blocks, blocks};
  }
  return result;
}

GifParseResult parseGif(Animation& animation, PayloadBuffer& buffer) {
  const std::int32_t start = std::min(buffer.pos, buffer.size);
  GifParseResult result = parseGif(
      animation, GifBytes(buffer.data + start, static_cast<std::size_t>(buffer.size - start)));
  result.stop.block += static_cast<std::size_t>(start);
  result.stop.at += static_cast<std::size_t>(start);
  buffer.pos = static_cast<std::int32_t>(result.stop.at);
  return result;
}

}  // namespace tamrivo
