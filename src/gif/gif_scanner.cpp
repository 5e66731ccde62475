#include "gif/gif_scanner.h"

namespace tamrivo {

namespace {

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
  block.packed = gifByteAt(gif, at + imagePackedAt);
  block.tableOffset = descriptorEnd;
  block.codeSizeOffset = descriptorEnd + colourTableBytes(block.packed);
  block.data = subBlocksFrom(gif, block.codeSizeOffset + 1);
  block.complete = block.codeSizeOffset < gif.size() && block.data.complete;
  block.end = block.data.end;
  return block;
}

GifBlockScan extensionAt(GifBytes gif, std::size_t at) {
  GifBlockScan block = blockOf(GifBlockType::extension, at, at, false);
  block.label = gifByteAt(gif, at + 1);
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

GifSubBlocks subBlocksFrom(GifBytes gif, std::size_t at) {
  GifSubBlockCursor cursor{gif, at};
  for (GifSubBlock sub = cursor.next(); sub.whole; sub = cursor.next()) {
    if (sub.size == 0) return {at, cursor.at, true};
  }
  return {at, gif.size(), false};
}

std::size_t firstBlockOffset(GifBytes gif) {
  return screenDescriptorEnd + colourTableBytes(gifByteAt(gif, screenPackedAt));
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
