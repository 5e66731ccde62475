#include "gif/lzw_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

// How the codes go through the output window: README.md in this folder.
namespace tamrivo {

namespace {

static_assert(std::endian::native == std::endian::little, "codes are read as little-endian words");

constexpr std::int32_t chunkSize = 8;
// Long strings, the flat areas of large pictures, are copied two chunks a
// step, so the last step may reach this far past a string.
constexpr std::int32_t longestOverrun = 2 * chunkSize;
// Before each code the window has room for the longest string that the
// stack allows and the overrun of its last step.
constexpr std::int32_t roomLimit = outputWindowSize - lzwTableSize - longestOverrun;
// Recent output that stays in the window, to copy from, when room is made:
// it holds the partial line and the last string as well.
constexpr std::int32_t historyKept = outputWindowSize / 4;
static_assert(historyKept >= maxLineWidth && historyKept >= lzwTableSize);
static_assert(roomLimit - historyKept > lzwTableSize, "making room must free some");
constexpr int noPixel = -1;
// The widest minimum code size the player takes, and a browser.
constexpr int playerMaxMinCodeSize = 9;
constexpr int browserMaxMinCodeSize = 8;

// Everything that one call of decodeImageData keeps track of.
struct Decoding {
  LzwDecoder& decoder;
  DecodeState& state;
  std::int32_t minCodeSize;
  std::int32_t lineWidth;
  bool badCodeEndsImage;
  GifStop result = GifStop::cutBlock;  // once the codes have ended

  // The codes come least significant bit first through a 64-bit buffer
  // filled from the current sub-block, where it lies in the stream. Bits in
  // it beyond bitCount are zero or the bits that follow, so ORing those in
  // changes nothing.
  const std::uint8_t* block = nullptr;
  std::uint64_t bits = 0;
  std::int32_t bitCount = 0;
  std::int32_t blockNext = 0;  // the sub-block's next byte not in bits
  std::int32_t blockEnd = 0;

  std::int32_t codeWidth;
  std::int32_t topSlot;
  std::int32_t nextFreeSlot;

  std::int32_t oldCode = 0;
  // oldCode's string cannot change before the next clear code: so the entry
  // that extends it can be copied from where oldCode's string was put.
  bool oldCodeFixed = true;
  // Data that does not begin with a clear code is read as if it did, as
  // other decoders do: the first code only puts its pixel.
  bool afterClear = true;

  // The window's first byte stays unused.
  std::int32_t lastStart = 0;  // where the last string was put: oldCode's, unless the table is full
  std::int32_t pos = 1;        // where the next string goes
  std::int32_t lineStart = 1;  // of the first line not handed on yet
};

std::uint8_t* windowOf(LzwDecoder& decoder) { return decoder.output + pixelCodeCount; }

void deliverLines(Decoding& d);

// Tops the bit buffer up from 8 bytes of the sub-block at once; bitCount must
// be below 8 × 7 and 8 bytes must be left in the sub-block.
template <typename Count>
void refillWord(const std::uint8_t* block, std::uint64_t& bits, Count& bitCount,
                std::int32_t& blockNext) {
  std::uint64_t word;
  std::memcpy(&word, block + blockNext, sizeof word);
  bits |= word << bitCount;
  blockNext += static_cast<std::int32_t>((63 - bitCount) >> 3);
  bitCount |= 56;
}

// Gathers at least codeWidth bits. Like a reader that takes a byte at a time,
// it fetches a sub-block only when the bits on hand do not make up the next
// code, so it leaves the stream at the same place. False when the data ends
// first.
bool gatherBits(Decoding& d) {
  if (d.blockEnd - d.blockNext >= chunkSize) {
    refillWord(d.block, d.bits, d.bitCount, d.blockNext);
    return true;
  }
  for (;;) {
    while (d.blockNext < d.blockEnd) {
      d.bits |= static_cast<std::uint64_t>(d.block[d.blockNext++]) << d.bitCount;
      d.bitCount += 8;
      if (d.bitCount >= d.codeWidth) return true;
    }
    // The row sink may detach the source after a line: every line that the
    // codes so far completed goes out before the source is read again.
    deliverLines(d);
    if (d.state.decodeSource == nullptr) return false;
    const int length = d.state.decodeSource->nextData(d.block);
    if (length <= 0) {
      if (length == 0) d.result = GifStop::terminatorBeforeEndCode;
      return false;
    }
    d.blockNext = 0;
    d.blockEnd = length;
  }
}

std::int32_t takeCode(Decoding& d) {
  const auto code = static_cast<std::int32_t>(d.bits & ((1u << d.codeWidth) - 1));
  d.bits >>= d.codeWidth;
  d.bitCount -= d.codeWidth;
  return code;
}

// Copies 8 bytes and gives the first.
std::uint8_t copyChunk(std::uint8_t* to, const std::uint8_t* from) {
  std::uint64_t chunk;
  std::memcpy(&chunk, from, sizeof chunk);
  std::memcpy(to, &chunk, sizeof chunk);
  return static_cast<std::uint8_t>(chunk);
}

// Kept out of line: most strings fit in one chunk.
[[gnu::noinline]] void copyChunksAfterFirst(std::uint8_t* to, const std::uint8_t* from,
                                            std::int32_t length) {
  for (std::int32_t done = chunkSize; done < length; done += 2 * chunkSize) {
    copyChunk(to + done, from + done);
    copyChunk(to + done + chunkSize, from + done + chunkSize);
  }
}

// Copies a string that lies wholly before `to`, in 8-byte chunks, and gives
// its first pixel. The last chunks may write up to 15 bytes past the string,
// into output not yet put; when the string lies closer than 8 bytes, the
// first chunk reads some of those too, and they land past the string's end.
std::uint8_t copyString(std::uint8_t* to, const std::uint8_t* from, std::int32_t length) {
  const std::uint8_t firstPixel = copyChunk(to, from);
  if (length > chunkSize) copyChunksAfterFirst(to, from, length);
  return firstPixel;
}

// Whether table code `code` has a string that can no longer change lying in
// the window, to be copied from there.
bool copyable(const Decoding& d, std::int32_t code) {
  const StringCopy copy = d.decoder.copies[code];
  return code < d.nextFreeSlot && copy.start != notInWindow && copy.length != 0;
}

// The slow path of README.md: puts a string at pos by walking its prefix
// chain onto the stack, up to an entry that can be copied. `lastPixel` is
// pushed first unless it is noPixel. The length, or -1 when the string does
// not fit on the stack; the image then ends, and the next one remakes its
// entries before it reads them.
std::int32_t putFromChain(Decoding& d, std::int32_t code, int lastPixel) {
  LzwDecoder& decoder = d.decoder;
  std::uint8_t* const window = windowOf(decoder);
  std::int32_t depth = 0;
  if (lastPixel != noPixel) decoder.decodeStack[depth++] = static_cast<std::uint8_t>(lastPixel);
  const std::int32_t madeBelow = std::max(decoder.entriesMadeBelow, d.nextFreeSlot);
  while (code >= decoder.firstFreeSlot && !copyable(d, code)) {
    if (depth == lzwTableSize) return -1;
    if (code < d.nextFreeSlot && decoder.copies[code].length != 0) {
      decoder.copies[code].start = d.pos;
    }
    const bool made = code < madeBelow;
    decoder.decodeStack[depth++] = made ? decoder.suffix[code] : 0;
    code = made ? decoder.prefix[code] : 0;
  }
  std::uint8_t* to = window + d.pos;
  std::int32_t headLength = 1;
  if (code < decoder.firstFreeSlot) {
    if (depth == lzwTableSize) return -1;
    *to = static_cast<std::uint8_t>(code);
  } else {
    const StringCopy head = decoder.copies[code];
    headLength = head.length;
    if (depth > lzwTableSize - headLength) return -1;
    copyString(to, window + head.start, headLength);
  }
  std::reverse_copy(decoder.decodeStack, decoder.decodeStack + depth, to + headLength);
  return headLength + depth;
}

// Puts the string of data code `code` at pos: its length, or -1 when it
// cannot be had.
std::int32_t putString(Decoding& d, std::int32_t code) {
  LzwDecoder& decoder = d.decoder;
  std::uint8_t* window = windowOf(decoder);
  std::uint8_t* to = window + d.pos;
  if (code < d.nextFreeSlot) {
    const StringCopy copy = decoder.copies[code];
    if (copy.start == notInWindow) return putFromChain(d, code, noPixel);
    copyString(to, window + copy.start, copy.length);
    return copy.length;
  }
  // Not in the table yet: oldCode's string and its first pixel. A code
  // beyond the table reads oldCode's entry as it is now.
  const std::uint8_t firstPixel = window[d.lastStart];
  if (!d.oldCodeFixed) return putFromChain(d, d.oldCode, firstPixel);
  const std::int32_t oldLength = d.pos - d.lastStart;
  copyString(to, window + d.lastStart, oldLength);
  to[oldLength] = firstPixel;
  return oldLength + 1;
}

// The width grows as soon as the entry that fills the current width is made;
// from 12 bits on it stays.
void widenCodes(Decoding& d) {
  if (d.nextFreeSlot == d.topSlot && d.codeWidth < lzwMaxCodeWidth) {
    d.topSlot *= 2;
    ++d.codeWidth;
  }
}

// Makes table entry nextFreeSlot, oldCode's string and the first pixel of the
// string just put at pos, unless the table is full; `code` becomes oldCode.
void addEntry(Decoding& d, std::int32_t code, bool codeFixed) {
  if (d.nextFreeSlot >= d.topSlot) return;
  LzwDecoder& decoder = d.decoder;
  const std::int32_t slot = d.nextFreeSlot++;
  decoder.prefix[slot] = static_cast<std::uint16_t>(d.oldCode);
  decoder.suffix[slot] = windowOf(decoder)[d.pos];
  decoder.copies[slot] = d.oldCodeFixed ? StringCopy{d.lastStart, d.pos - d.lastStart + 1}
                                        : StringCopy{notInWindow, 0};
  d.oldCode = code;
  d.oldCodeFixed = codeFixed;
  widenCodes(d);
}

// Entries are made upwards from firstFreeSlot, so those ever made lie below
// the highest nextFreeSlot reached.
void noteEntriesMade(Decoding& d) {
  d.decoder.entriesMadeBelow = std::max(d.decoder.entriesMadeBelow, d.nextFreeSlot);
}

// Ends the data at a code that cannot be decoded, after the lines before it.
bool endAtBadCode(Decoding& d) {
  deliverLines(d);
  d.result = GifStop::badCode;
  return false;
}

// Decodes one code by the full rules. False when the codes have ended.
bool decodeOneCode(Decoding& d) {
  if (d.bitCount < d.codeWidth && !gatherBits(d)) return false;
  LzwDecoder& decoder = d.decoder;
  const std::int32_t code = takeCode(d);
  if (code == decoder.endCode) {
    d.result = GifStop::endCode;
    deliverLines(d);
    if (d.pos != d.lineStart)
      emitRow(d.state, windowOf(decoder) + d.lineStart, d.pos - d.lineStart);
    return false;
  }
  if (code == decoder.clearCode) {
    noteEntriesMade(d);
    d.codeWidth = d.minCodeSize + 1;
    d.topSlot = 1 << d.codeWidth;
    d.nextFreeSlot = decoder.firstFreeSlot;
    d.afterClear = true;
    return true;
  }
  // A code that no table holds yet: a browser takes the data for corrupt.
  if (d.badCodeEndsImage && (code > d.nextFreeSlot || (d.afterClear && code == d.nextFreeSlot))) {
    return endAtBadCode(d);
  }
  if (d.afterClear) {
    // The first code after a clear is a single pixel and makes no entry.
    d.afterClear = false;
    d.oldCode = code < d.nextFreeSlot ? code : 0;
    d.oldCodeFixed = true;
    windowOf(decoder)[d.pos] = static_cast<std::uint8_t>(d.oldCode);
    d.lastStart = d.pos++;
    return true;
  }
  // A code beyond the table makes an entry that reads entries still to change.
  const bool codeFixed = code < d.nextFreeSlot ? decoder.copies[code].length != 0
                                               : code == d.nextFreeSlot && d.oldCodeFixed;
  const std::int32_t length = putString(d, code);
  if (length < 0) return endAtBadCode(d);
  addEntry(d, code, codeFixed);
  d.lastStart = d.pos;
  d.pos += length;
  return true;
}

// The common case, kept in registers: codes whose strings can be copied, one
// after another, while oldCode's string is fixed. Stops before a code that
// needs the full rules, and after a code that leaves the window short of
// room or fills the code width, which is fixed here so that splitting off
// a code takes constant shifts and masks.
template <std::uint32_t codeWidth, bool makesEntries>
void decodeCopiedCodes(Decoding& d) {
  constexpr std::uint32_t codeMask = (1u << codeWidth) - 1;
  constexpr std::uint32_t topSlot = 1u << codeWidth;
  LzwDecoder& decoder = d.decoder;
  std::uint8_t* const window = windowOf(decoder);
  const std::uint8_t* const block = d.block;
  const std::int32_t lastWordStart = d.blockEnd - chunkSize;
  std::uint64_t bits = d.bits;
  auto bitCount = static_cast<std::uint32_t>(d.bitCount);
  std::int32_t blockNext = d.blockNext;
  auto nextFreeSlot = static_cast<std::uint32_t>(d.nextFreeSlot);
  auto oldCode = static_cast<std::uint32_t>(d.oldCode);
  auto lastStart = static_cast<std::uint32_t>(d.lastStart);
  auto pos = static_cast<std::uint32_t>(d.pos);
  for (;;) {
    if (bitCount < codeWidth) {
      if (blockNext > lastWordStart) break;
      refillWord(block, bits, bitCount, blockNext);
    }
    const auto code = static_cast<std::uint32_t>(bits) & codeMask;
    std::uint32_t length;
    std::uint8_t firstPixel;
    if (code < nextFreeSlot) {
      // The clear and end codes have no copy either.
      const StringCopy copy = decoder.copies[code];
      if (copy.start == notInWindow) break;
      length = static_cast<std::uint32_t>(copy.length);
      firstPixel = copyString(window + pos, window + copy.start, copy.length);
    } else {
      if (code != nextFreeSlot) break;
      length = pos - lastStart + 1;
      firstPixel =
          copyString(window + pos, window + lastStart, static_cast<std::int32_t>(length - 1));
      window[pos + length - 1] = firstPixel;
    }
    bits >>= codeWidth;
    bitCount -= codeWidth;
    if constexpr (makesEntries) {
      decoder.prefix[nextFreeSlot] = static_cast<std::uint16_t>(oldCode);
      decoder.suffix[nextFreeSlot] = firstPixel;
      decoder.copies[nextFreeSlot] = {static_cast<std::int32_t>(lastStart),
                                      static_cast<std::int32_t>(pos - lastStart + 1)};
      oldCode = code;
      ++nextFreeSlot;
    }
    lastStart = pos;
    pos += length;
    if (pos > roomLimit) break;
    if (makesEntries && nextFreeSlot == topSlot) break;
  }
  d.bits = bits;
  d.bitCount = static_cast<std::int32_t>(bitCount);
  d.blockNext = blockNext;
  d.nextFreeSlot = static_cast<std::int32_t>(nextFreeSlot);
  d.oldCode = static_cast<std::int32_t>(oldCode);
  d.lastStart = static_cast<std::int32_t>(lastStart);
  d.pos = static_cast<std::int32_t>(pos);
}

// Widths from minimum code size 2 plus 1 up to 12.
constexpr std::int32_t narrowestCodeWidth = 3;
using CopiedCodes = void (*)(Decoding&);

template <std::size_t... offsets>
constexpr std::array<CopiedCodes, sizeof...(offsets)> copiedCodesByWidth(
    std::index_sequence<offsets...>) {
  return {&decodeCopiedCodes<narrowestCodeWidth + offsets, true>...};
}

constexpr auto copiedCodesMakingEntries =
    copiedCodesByWidth(std::make_index_sequence<lzwMaxCodeWidth - narrowestCodeWidth + 1>());

void decodeCopiedRun(Decoding& d) {
  if (!d.oldCodeFixed || d.afterClear) return;
  if (d.nextFreeSlot < d.topSlot) {
    copiedCodesMakingEntries[static_cast<std::size_t>(d.codeWidth - narrowestCodeWidth)](d);
    widenCodes(d);
  } else {
    // A full table: the width is 12 until the next clear code.
    decodeCopiedCodes<lzwMaxCodeWidth, false>(d);
  }
}

// Moves the recent output to the front of the window. Copies that start
// before the part kept are forgotten.
void makeRoom(Decoding& d) {
  LzwDecoder& decoder = d.decoder;
  const std::int32_t keepFrom = d.pos - historyKept;
  std::uint8_t* window = windowOf(decoder);
  std::memmove(window, window + keepFrom, historyKept);
  for (std::int32_t code = decoder.firstFreeSlot; code < d.nextFreeSlot; ++code) {
    std::int32_t& start = decoder.copies[code].start;
    start = start < keepFrom ? notInWindow : start - keepFrom;
  }
  d.pos -= keepFrom;
  d.lineStart -= keepFrom;
  d.lastStart -= keepFrom;
}

// Hands every complete line to the row sink and makes room in the window
// when it runs short. Lines go out in batches, but always before the source
// is read again and before the codes end, so the sink sees what it would see
// line by line.
void deliverLines(Decoding& d) {
  const std::int32_t lines = (d.pos - d.lineStart) / d.lineWidth;
  emitRows(d.state, windowOf(d.decoder) + d.lineStart, lines, d.lineWidth);
  d.lineStart += lines * d.lineWidth;
  if (d.pos > roomLimit) makeRoom(d);
}

// Single-pixel codes copy their pixel from in front of the window; the clear
// and end codes have no copy. Decoding never changes these entries, so the
// images after the first, mostly of the same code size, find them in place.
void setUpCopies(LzwDecoder& decoder) {
  if (decoder.pixelCodesFor == decoder.clearCode) return;
  decoder.pixelCodesFor = decoder.clearCode;
  for (std::int32_t code = 0; code < decoder.clearCode; ++code) {
    decoder.output[code] = static_cast<std::uint8_t>(code);
    decoder.copies[code] = {code - pixelCodeCount, 1};
  }
  decoder.copies[decoder.clearCode] = decoder.copies[decoder.endCode] = {notInWindow, 0};
}

}  // namespace

GifStop decodeImageData(LzwDecoder& decoder, DecodeState& state, std::int32_t lineWidth,
                        GifReadOptions options) {
  const int minCodeSize = nextDataByte(state);
  if (minCodeSize < 0) return GifStop::cutBlock;
  const int maxMinCodeSize =
      options.badCodeEndsImage ? browserMaxMinCodeSize : playerMaxMinCodeSize;
  if (minCodeSize < 2 || minCodeSize > maxMinCodeSize) return GifStop::badCode;
  if (lineWidth < 1 || lineWidth > maxLineWidth) return GifStop::badCode;
  decoder.clearCode = 1 << minCodeSize;
  decoder.endCode = decoder.clearCode + 1;
  decoder.firstFreeSlot = decoder.clearCode + 2;
  setUpCopies(decoder);

  Decoding d{.decoder = decoder,
             .state = state,
             .minCodeSize = minCodeSize,
             .lineWidth = lineWidth,
             .badCodeEndsImage = options.badCodeEndsImage,
             .codeWidth = minCodeSize + 1,
             .topSlot = 1 << (minCodeSize + 1),
             .nextFreeSlot = decoder.firstFreeSlot};
  for (;;) {
    if (d.pos > roomLimit) deliverLines(d);
    decodeCopiedRun(d);
    if (d.pos <= roomLimit && !decodeOneCode(d)) break;
  }
  noteEntriesMade(d);
  decoder.codeWidth = d.codeWidth;
  decoder.topSlot = d.topSlot;
  decoder.nextFreeSlot = d.nextFreeSlot;
  return state.decodeSource == nullptr ? GifStop::complete : d.result;
}

}  // namespace tamrivo
