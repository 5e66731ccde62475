/*
 * Walks a GIF stream one block at a time and hands an image's data to the LZW decoder. Each call
 * of next measures the block at the reader's offset, fills the caller's record and moves the
 * offset to that block's end; a set stop record makes later calls return false at once.
 * decodeImage works from such a record with a cursor of its own, so decoding does not move the
 * walk.
 */
#include "gif/gif_scanner.h"

#include <algorithm>

#include "gif/lzw_decoder.h"
#include "gif/row_sink.h"

namespace tamrivo {

namespace {

// Only row 0 skips whole passes: it goes on to the first later pass that has
// a row inside the image.
std::int32_t rowAfterTopRow(std::int32_t height) {
  // Height 3 has no row 8 or 4, so row 2 follows; height 1 gives 1, which ends the order.
  if (height > 8) return 8;
  if (height > 4) return 4;
  if (height > 2) return 2;
  return 1;
}

void readImageAt(GifBytes gif, std::size_t at, GifBlockScan& block) {
  block.image = true;
  block.packed = gifByteAt(gif, at + imagePackedAt);
  block.tableOffset = at + imageDescriptorSize;
  block.codeSizeOffset = block.tableOffset + colourTableBytes(block.packed);
  block.data = subBlocksFrom(gif, block.codeSizeOffset + 1);
  block.complete = block.codeSizeOffset < gif.size() && block.data.complete;
}

void readExtensionAt(GifBytes gif, std::size_t at, GifBlockScan& block) {
  block.image = false;
  block.label = gifByteAt(gif, at + 1);
  block.data = subBlocksFrom(gif, at + 2);
  block.complete = at + 1 < gif.size() && block.data.complete;
}

// Where the player stops in a graphic control extension it refuses: after a
// block size other than 4, or after a terminator other than 0.
std::size_t refusedControlEnd(GifBytes gif, std::size_t at) {
  // The 3 bytes are the introducer, the label and the block size.
  const std::size_t read =
      gifByteAt(gif, at + 2) == graphicControlBlockSize ? graphicControlSize : 3;
  return std::min(at + read, gif.size());
}

}  // namespace

// Height 10 goes 0, 8, 4, 2, 6, 1, 3, 5, 7, 9, then 11, which ends it. The first row of a later
// pass needs no height test: reaching row 8 proves that row 4 exists, and row 4 that row 2 does.
// The tests must stay in this order, as the last takes whatever is left.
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
    // A missing length byte also gives size 0, so the loop tests whole first.
    if (sub.size == 0) return {at, cursor.at, true};
  }
  return {at, gif.size(), false};
}

std::size_t firstBlockOffset(GifBytes gif) {
  return screenDescriptorEnd + colourTableBytes(gifByteAt(gif, screenPackedAt));
}

bool GifBlockReader::next(GifBlockScan& block) {
  if (stop.why != GifStop::reading) return false;
  const std::size_t start = at;
  if (start >= gif.size()) {
    // Block ends never pass the stream's size, so a start beyond it is the offset the reader was
    // given.
    stopAt(start > gif.size() ? GifStop::cutBlock : GifStop::noTrailer, start, gif.size());
    return false;
  }
  const std::uint8_t introducer = gif[start];
  if (introducer == imageSeparator) {
    readImageAt(gif, start, block);
  } else if (introducer == extensionIntroducer) {
    readExtensionAt(gif, start, block);
    if (block.label == graphicControlLabel && !options.stepOverRefusedControl &&
        !playerReadsControl(gif, start)) {
      // The record is partly overwritten by now, so its contents mean nothing after false.
      const std::size_t end = refusedControlEnd(gif, start);
      stopAt(end == gif.size() ? GifStop::cutBlock : GifStop::badBlock, start, end);
      return false;
    }
  } else {
    stopAt(introducer == gifTrailer ? GifStop::complete : GifStop::badBlock, start, start + 1);
    return false;
  }
  block.offset = start;
  block.end = block.data.end;
  if (!block.complete) stopAt(GifStop::cutBlock, start, gif.size());
  at = block.end;
  return true;
}

GifImageStop GifBlockReader::decodeImage(const GifBlockScan& image, LzwDecoder& decoder,
                                         IndexedBitmap& target, LineReceiver* receiver) const {
  // Starts at the code size byte, not at image.data, because decodeImageData reads that byte
  // first.
  GifSubBlockCursor source{gif, image.codeSizeOffset};
  DecodeState state{&source, &target, 0, static_cast<std::uint32_t>(image.packed & interlaceFlag),
                    0,       receiver};
  const GifStop why = decodeImageData(decoder, state, target.width, options);
  return {why, state.decodedLines};
}

}  // namespace tamrivo
