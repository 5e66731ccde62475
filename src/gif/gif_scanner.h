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

struct IndexedBitmap;
struct LzwDecoder;
struct LineReceiver;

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
  // Points `bytes` at the next data sub-block's bytes and gives their count:
  // 0 at the terminator, -1 when the stream ends before the sub-block does.
  int nextData(const std::uint8_t*& bytes) {
    const GifSubBlock sub = next();
    if (!sub.whole) return -1;
    bytes = gif.data() + sub.offset + 1;
    return static_cast<int>(sub.size);
  }
};

// A run of data sub-blocks up to its terminator.
struct GifSubBlocks {
  std::size_t offset = 0;  // of the first length byte
  std::size_t end = 0;     // past the terminator, or the stream's size when it ends first
  bool complete = false;   // the terminator is there
};

GifSubBlocks subBlocksFrom(GifBytes gif, std::size_t at);

// How a reading of a GIF stream, or of one image's data, ends: the one list
// that the player's parser, a browser's reading and the tool's block walk
// share, each with where it stopped.
enum class GifStop : std::uint8_t {
  reading,    // not stopped yet
  complete,   // the trailer came; of an image, every line came
  noTrailer,  // the stream ends where a block should start
  cutBlock,   // the stream ends inside a block (the header, an extension, an image's data)
  badBlock,   // a byte that starts no block, or a graphic control extension the player refuses
  endCode,    // an image's end code came before its last line
  terminatorBeforeEndCode,  // an image's data ends at its terminator, without the end code
  badCode,      // a minimum code size, line width or LZW code that the reading takes for corrupt
  outOfMemory,  // what the next frame needs cannot be had
  pastBudget,   // the next frame would exceed what the reader decodes
};

// Where and why a reading stopped.
struct GifStopRecord {
  GifStop why = GifStop::reading;
  std::size_t block = 0;  // the block it stopped at or in: the trailer, a stray byte, a cut block
  std::size_t at = 0;     // past the last byte it read
  bool operator==(const GifStopRecord&) const = default;
};

// How one image's data ended (complete once every line came), and how many
// lines it gave.
struct GifImageStop {
  GifStop why = GifStop::reading;
  std::int32_t lines = 0;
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

// The player's rule for the graphic control extension whose introducer is at
// `at`: a sub-block of exactly 4 bytes, then the terminator.
inline bool playerReadsControl(GifBytes gif, std::size_t at) {
  return gifByteAt(gif, at + 2) == graphicControlBlockSize &&
         gifByteAt(gif, at + graphicControlSize - 1) == 0;
}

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
  control.playerReads = playerReadsControl(gif, at);
  control.browserReads = control.whole && control.blockSize >= graphicControlBlockSize;
  return control;
}

// Where the blocks start: after the logical screen descriptor and the
// global colour table it announces (past the stream's end when it is cut).
std::size_t firstBlockOffset(GifBytes gif);

// One extension or image, read where it lies. The reader fills the fields of
// the block's kind; those of the other kind are left as they were.
struct GifBlockScan {
  bool image = false;      // an image; else an extension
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

// Where one reading differs from another. Every option is off for the
// player; each says whose behaviour it copies.
struct GifReadOptions {
  // A browser reads a graphic control extension whose first sub-block holds
  // 4 bytes or more and steps over any other (browserReads); the player
  // stops at one that is not exactly 4 bytes and a terminator. The tool's
  // block walk steps over it too, as an extension like any other.
  bool stepOverRefusedControl = false;
  // Chromium ends an image's data at a code beyond the string table (or a
  // first code after a clear code that is not a pixel) and at a minimum code
  // size above 8, and shows no image whose data is not whole; the player, as
  // other decoders do, reads such a code through the entry left in the table
  // and takes a minimum code size of 9.
  bool badCodeEndsImage = false;
};

// The one walk over a stream's blocks: every reading of a GIF's framing goes
// through it. It hands over each extension and image in turn, a cut one too
// (the player decodes what there is of an image), and keeps the stop record.
struct GifBlockReader {
  GifBytes gif;
  std::size_t at;  // where the next block starts
  GifReadOptions options{};
  GifStopRecord stop{};

  // The next extension or image, stepping past it. False once the reading
  // has stopped: at the trailer, at a byte that starts no block, where the
  // stream ends, or at a graphic control extension the player refuses. A
  // block that the stream cuts is handed over with the stop set.
  bool next(GifBlockScan& block);
  // Decodes `image`, as next handed it over, into `target`, a bitmap of the
  // image's size, with this reading's options; interlaced rows in their order.
  // With a receiver, the lines go to it rather than into the target's pixels.
  GifImageStop decodeImage(const GifBlockScan& image, LzwDecoder& decoder, IndexedBitmap& target,
                           LineReceiver* receiver = nullptr) const;
  // Stops the reading in `block`, past byte `end`, for a reason of its user.
  void stopAt(GifStop why, std::size_t block, std::size_t end) { stop = {why, block, end}; }
};

}  // namespace tamrivo
