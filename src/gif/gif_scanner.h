#pragma once
// The framing of a GIF stream, read where it lies: the one walk of its
// blocks and data sub-blocks that the player's parser and every reading of
// the tool share. It decodes nothing and keeps no state: a reader moves
// from block to block with the offsets it gives.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gif/gif_format.h"

namespace tamrivo {

using GifBytes = std::span<const std::uint8_t>;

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
  std::size_t next() const { return offset + 1 + size; }
};

GifSubBlock subBlockAt(GifBytes gif, std::size_t at);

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

// Where the blocks start: after the logical screen descriptor and the
// global colour table it announces (past the stream's end when it is cut).
std::size_t firstBlockOffset(GifBytes gif);

// The block that starts at `at`.
GifBlockScan scanBlock(GifBytes gif, std::size_t at);

}  // namespace tamrivo
