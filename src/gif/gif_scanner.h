#pragma once
// The framing of a GIF stream, read where it lies: the one walk of its
// blocks and data sub-blocks that the player's parser, the LZW decoder and
// every reading of the tool share. It decodes no pixels and keeps no state:
// a reader moves from block to block with the offsets it gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gif/gif_format.h"

namespace tamrivo {

using GifBytes = std::span<const std::uint8_t>;

// The byte at `at`, or 0 past the end: the format's own end tests decide
// what a missing byte means.
inline std::uint8_t gifByteAt(GifBytes gif, std::size_t at) {
  return at < gif.size() ? gif[at] : 0;
}

// The bytes of the colour table that a packed field (the screen's or an
// image's) announces: 3 per colour, 0 without the table flag.
inline constexpr std::size_t colourTableBytes(std::uint8_t packed) {
  return (packed & colorTableFlag)
             ? 3 * static_cast<std::size_t>(colorTableCount(packed & colorTableSizeBits))
             : 0;
}

// The image row after `row` in the four-pass order of an interlaced image
// of `height` rows; `height` or more once every row has come.
std::int32_t nextInterlacedRow(std::int32_t row, std::int32_t height);

// One data sub-block: a length byte, then that many bytes.
struct GifSubBlock {
  std::size_t offset = 0;  // of its length byte
  std::size_t size = 0;    // 0: the terminator that ends the run
  bool whole = false;      // false: the stream ends before its length byte or its last byte

  GifBytes bytes(GifBytes gif) const { return whole ? gif.subspan(offset + 1, size) : GifBytes{}; }
  // The bytes of it that the stream holds: all of them when it is whole.
  GifBytes heldBytes(GifBytes gif) const {
    return offset < gif.size() ? gif.subspan(offset + 1, std::min(size, gif.size() - offset - 1))
                               : GifBytes{};
  }
  std::size_t next() const { return offset + 1 + size; }
};

inline GifSubBlock subBlockAt(GifBytes gif, std::size_t at) {
  if (at >= gif.size()) return {at, 0, false};
  const std::size_t size = gif[at];
  return {at, size, at + 1 + size <= gif.size()};
}

// Reads data sub-blocks one after another where they lie.
struct GifSubBlockCursor {
  GifBytes gif;
  std::size_t at = 0;  // of the next length byte; the stream's size once a sub-block is cut

  // The next sub-block, stepping past it.
  GifSubBlock next() {
    const GifSubBlock sub = subBlockAt(gif, at);
    at = sub.whole ? sub.next() : gif.size();
    return sub;
  }
  // The next single byte (an image's minimum code size), -1 at the end.
  int nextByte() { return at < gif.size() ? gif[at++] : -1; }
};

// A run of data sub-blocks up to its terminator.
struct GifSubBlocks {
  std::size_t offset = 0;  // of the first length byte
  std::size_t end = 0;     // past the terminator, or the stream's size when it ends first
  bool complete = false;   // the terminator is there
};

GifSubBlocks subBlocksFrom(GifBytes gif, std::size_t at);

enum class GifBlockType {
  extension,  // introducer, label and sub-blocks
  image,      // descriptor, local colour table, minimum code size and data sub-blocks
  trailer,
  unknown,  // a byte that starts no block
  ended,    // no byte left where a block should start
};

struct GifBlockScan {
  GifBlockType type = GifBlockType::ended;
  std::size_t offset = 0;  // of its first byte
  std::size_t end = 0;     // where the next block starts; the stream's size when it is cut
  bool complete = false;   // every byte of it is there
  std::uint8_t label = 0;  // of an extension
  // Of an image: the descriptor's packed field and where its table and its
  // minimum code size byte lie.
  std::uint8_t packed = 0;
  std::size_t tableOffset = 0;
  std::size_t codeSizeOffset = 0;
  // The extension's sub-blocks, or the image's data sub-blocks.
  GifSubBlocks data;
};

// A graphic control extension's fields, a missing byte read as 0. The player
// and a browser take it on different terms, named side by side.
struct GraphicControl {
  std::uint8_t blockSize = 0;
  std::uint8_t disposal = 0;           // 0 to 7, as written
  std::int32_t delay = 0;              // hundredths of a second
  std::int32_t transparentIndex = -1;  // -1: the flag is off
  bool whole = false;                  // all its graphicControlSize bytes are there
  // The player's rule: a sub-block of exactly 4 bytes, then the terminator.
  bool playerReads = false;
  // A browser's rule: the first sub-block has at least 4 bytes.
  bool browserReads = false;
};

// The graphic control extension whose introducer is at `at`. Inline: the
// player keeps only the fields it reads.
inline GraphicControl graphicControlAt(GifBytes gif, std::size_t at) {
  GraphicControl control;
  control.blockSize = gifByteAt(gif, at + 2);
  const std::uint8_t packed = gifByteAt(gif, at + controlPackedAt);
  control.disposal = packed >> controlDisposalShift & 7;
  control.delay = gifByteAt(gif, at + controlDelayAt) | gifByteAt(gif, at + controlDelayAt + 1)
                                                            << 8;
  if (packed & controlTransparencyFlag) {
    control.transparentIndex = gifByteAt(gif, at + controlTransparentAt);
  }
  control.whole = at + graphicControlSize <= gif.size();
  control.playerReads = control.blockSize == graphicControlBlockSize &&
                        gifByteAt(gif, at + graphicControlSize - 1) == 0;
  control.browserReads = control.whole && control.blockSize >= graphicControlBlockSize;
  return control;
}

// Where the blocks start: after the logical screen descriptor and the
// global colour table it announces (past the stream's end when it is cut).
std::size_t firstBlockOffset(GifBytes gif);

// The block that starts at `at`.
GifBlockScan scanBlock(GifBytes gif, std::size_t at);

}  // namespace tamrivo
