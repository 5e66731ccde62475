#include "gif/gif_scanner.h"

namespace tamrivo {

namespace {

constexpr std::size_t screenPackedAt = 10;
constexpr std::size_t imagePackedAt = 9;  // in the descriptor, counted from its separator

// Only row 0 skips whole passes: it goes on to the first later pass that has
// a row inside the image.
std::int32_t rowAfterTopRow(std::int32_t height) {
  if (height > 8) return 8;
  if (height > 4) return 4;
  if (height > 2) return 2;
  return 1;
}

// A block of `type` at `at` that ends at `end`, complete or not.
GifBlockScan blockOf(GifBlockType type, std::size_t at, std::size_t end, bool complete) {
  GifBlockScan block;
  block.type = type;
  block.offset = at;
  block.end = end;
  block.complete = complete;
  return block;
}

GifBlockScan imageAt(GifBytes gif, std::size_t at) {
  GifBlockScan block = blockOf(GifBlockType::image, at, at, false);
  const std::size_t descriptorEnd = at + imageDescriptorSize;
  block.packed = at + imagePackedAt < gif.size() ? gif[at + imagePackedAt] : 0;
  block.tableOffset = descriptorEnd;
  block.codeSizeOffset = descriptorEnd + colourTableBytes(block.packed);
  block.data = subBlocksFrom(gif, block.codeSizeOffset + 1);
  block.complete = block.codeSizeOffset < gif.size() && block.data.complete;
  block.end = block.data.end;
  return block;
}

GifBlockScan extensionAt(GifBytes gif, std::size_t at) {
  GifBlockScan block = blockOf(GifBlockType::extension, at, at, false);
  block.label = at + 1 < gif.size() ? gif[at + 1] : 0;
  block.data = subBlocksFrom(gif, at + 2);
  block.complete = at + 1 < gif.size() && block.data.complete;
  block.end = block.data.end;
  return block;
}

}  // namespace

std::int32_t nextInterlacedRow(std::int32_t row, std::int32_t height) {
  if (row == 0) return rowAfterTopRow(height);
  if (row % 2 == 1) return row + 2;                               // pass 4
  if ((row + 2) % 4 == 0) return height > row + 4 ? row + 4 : 1;  // pass 3
  if ((row + 4) % 8 == 0) return height > row + 8 ? row + 8 : 2;  // pass 2
  return height > row + 8 ? row + 8 : 4;                          // pass 1
}

GifSubBlock subBlockAt(GifBytes gif, std::size_t at) {
  if (at >= gif.size()) return {at, 0, false};
  const std::size_t size = gif[at];
  return {at, size, at + 1 + size <= gif.size()};
}

GifSubBlocks subBlocksFrom(GifBytes gif, std::size_t at) {
  GifSubBlocks run{at, at, false};
  for (GifSubBlock sub = subBlockAt(gif, at); sub.whole; sub = subBlockAt(gif, sub.next())) {
    run.end = sub.next();
    if (sub.size == 0) {
      run.complete = true;
      return run;
    }
  }
  run.end = gif.size();
  return run;
}

std::size_t firstBlockOffset(GifBytes gif) {
  const std::uint8_t packed = screenPackedAt < gif.size() ? gif[screenPackedAt] : 0;
  return screenDescriptorEnd + colourTableBytes(packed);
}

GifBlockScan scanBlock(GifBytes gif, std::size_t at) {
  if (at >= gif.size()) return blockOf(GifBlockType::ended, at, at, false);
  switch (gif[at]) {
    case imageSeparator:
      return imageAt(gif, at);
    case extensionIntroducer:
      return extensionAt(gif, at);
    case gifTrailer:
      return blockOf(GifBlockType::trailer, at, at + 1, true);
    default:
      return blockOf(GifBlockType::unknown, at, at, false);
  }
}

}  // namespace tamrivo
