#include "reference/reference_lzw_decoder.h"

namespace tamrivo::reference {

namespace {

constexpr std::uint32_t codeMask[lzwMaxCodeWidth + 1] = {
    0x000, 0x001, 0x003, 0x007, 0x00F, 0x01F, 0x03F, 0x07F, 0x0FF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};

// The line being assembled in lineBuffer.
struct Line {
  std::int32_t width;
  std::int32_t position;
};

// The previous code, whose string the next table entry extends.
struct Previous {
  std::int32_t oldCode;
  std::int32_t firstPixel;
};

void resetCodeWidth(LzwDecoder& decoder, std::int32_t minCodeSize) {
  decoder.codeWidth = minCodeSize + 1;
  decoder.topSlot = 1 << decoder.codeWidth;
  decoder.nextFreeSlot = decoder.firstFreeSlot;
}

void initDecoder(LzwDecoder& decoder, std::int32_t minCodeSize) {
  decoder.clearCode = 1 << minCodeSize;
  decoder.endCode = decoder.clearCode + 1;
  decoder.firstFreeSlot = decoder.clearCode + 2;
  resetCodeWidth(decoder, minCodeSize);
  decoder.bitsLeft = 0;
  decoder.bytesLeft = 0;
  decoder.stackDepth = 0;
}

constexpr int terminatorCame = -2;

// Reads the next data sub-block into blockBuffer; negative when the data ends
// (terminatorCame when it ends at a terminator).
int fillBlock(LzwDecoder& decoder, DecodeState& state) {
  decoder.blockPos = 0;
  const int length = nextDataByte(state);
  if (length < 0) return length;
  if (length == 0) return terminatorCame;
  for (int i = 0; i < length; ++i) {
    const int byte = nextDataByte(state);
    if (byte < 0) return byte;
    decoder.blockBuffer[i] = static_cast<std::uint8_t>(byte);
  }
  decoder.bytesLeft = length;
  return 0;
}

int nextBlockByte(LzwDecoder& decoder, DecodeState& state) {
  if (decoder.bytesLeft <= 0) {
    const int failure = fillBlock(decoder, state);
    if (failure < 0) return failure;
  }
  --decoder.bytesLeft;
  return decoder.blockBuffer[decoder.blockPos++];
}

// The next code, least significant bit first; negative when the data ends.
int nextCode(LzwDecoder& decoder, DecodeState& state) {
  std::uint32_t code = static_cast<std::uint32_t>(decoder.currentByte) >> (8 - decoder.bitsLeft);
  while (decoder.codeWidth > decoder.bitsLeft) {
    const int byte = nextBlockByte(decoder, state);
    if (byte < 0) return byte;
    decoder.currentByte = static_cast<std::uint8_t>(byte);
    code |= static_cast<std::uint32_t>(byte) << decoder.bitsLeft;
    decoder.bitsLeft += 8;
  }
  decoder.bitsLeft -= decoder.codeWidth;
  return static_cast<int>(code & codeMask[decoder.codeWidth]);
}

// False when the stack is full: only a chain through stale or looping table
// entries gets that long.
bool push(LzwDecoder& decoder, std::int32_t pixel) {
  if (decoder.stackDepth == lzwTableSize) return false;
  decoder.decodeStack[decoder.stackDepth++] = static_cast<std::uint8_t>(pixel);
  return true;
}

// Pushes the string of data code `code`, last pixel first, and returns its
// first pixel; negative when it does not fit on the stack.
std::int32_t pushString(LzwDecoder& decoder, std::int32_t code) {
  while (code >= decoder.firstFreeSlot) {
    if (!push(decoder, decoder.suffix[code])) return -1;
    code = decoder.prefix[code];
  }
  return push(decoder, code) ? code : -1;
}

void addTableEntry(LzwDecoder& decoder, std::int32_t oldCode, std::int32_t firstPixel) {
  decoder.suffix[decoder.nextFreeSlot] = static_cast<std::uint8_t>(firstPixel);
  decoder.prefix[decoder.nextFreeSlot] = static_cast<std::uint16_t>(oldCode);
  ++decoder.nextFreeSlot;
  if (decoder.nextFreeSlot >= decoder.topSlot && decoder.codeWidth < lzwMaxCodeWidth) {
    decoder.topSlot *= 2;
    ++decoder.codeWidth;
  }
}

// The first code after a clear code is a single pixel and makes no entry.
// The stack is empty between codes, so the push cannot fail.
void pushCodeAfterClear(LzwDecoder& decoder, std::int32_t code, Previous& previous) {
  previous.oldCode = previous.firstPixel = code < decoder.nextFreeSlot ? code : 0;
  push(decoder, previous.oldCode);
}

// Pushes the string of a data code and makes its table entry while the table
// has room. False when the string does not fit on the stack.
bool pushDataCode(LzwDecoder& decoder, std::int32_t code, Previous& previous) {
  // A code not in the table yet stands for the previous string followed by
  // its own first pixel.
  const bool notYetInTable = code >= decoder.nextFreeSlot;
  if (notYetInTable) push(decoder, previous.firstPixel);
  const std::int32_t first = pushString(decoder, notYetInTable ? previous.oldCode : code);
  if (first < 0) return false;
  if (decoder.nextFreeSlot < decoder.topSlot) {
    addTableEntry(decoder, previous.oldCode, first);
    previous = Previous{code, first};
  }
  return true;
}

// Puts one pixel into the line and hands the line on when it is complete.
void putPixel(LzwDecoder& decoder, DecodeState& state, Line& line, std::uint8_t pixel) {
  decoder.lineBuffer[line.position++] = pixel;
  if (line.position < line.width) return;
  line.position = 0;
  emitRow(state, decoder.lineBuffer, line.width);
}

// Pops the stack into the line, so the string comes out first pixel first.
void putStack(LzwDecoder& decoder, DecodeState& state, Line& line) {
  while (decoder.stackDepth > 0) {
    putPixel(decoder, state, line, decoder.decodeStack[--decoder.stackDepth]);
  }
}

// How the data ended: complete once the row sink has let go of the source.
GifStop ending(const DecodeState& state, GifStop stop) {
  return state.decodeSource == nullptr ? GifStop::complete : stop;
}

GifStop finishAtEndCode(LzwDecoder& decoder, DecodeState& state, const Line& line) {
  if (line.position != 0) emitRow(state, decoder.lineBuffer, line.position);
  return ending(state, GifStop::endCode);
}

GifStop dataEnded(const DecodeState& state, int failure) {
  return ending(state,
                failure == terminatorCame ? GifStop::terminatorBeforeEndCode : GifStop::cutBlock);
}

}  // namespace

GifStop decodeImageData(LzwDecoder& decoder, DecodeState& state, std::int32_t lineWidth) {
  const int minCodeSize = nextDataByte(state);
  if (minCodeSize < 0) return GifStop::cutBlock;
  if (minCodeSize < 2 || minCodeSize > 9) return GifStop::badCode;
  if (lineWidth < 1 || lineWidth > maxLineWidth) return GifStop::badCode;
  initDecoder(decoder, minCodeSize);
  Line line{lineWidth, 0};
  Previous previous{0, 0};
  bool afterClear = true;  // data without a leading clear code starts as if it had one
  for (;;) {
    const int code = nextCode(decoder, state);
    if (code == decoder.endCode) return finishAtEndCode(decoder, state, line);
    if (code < 0) return dataEnded(state, code);
    if (code == decoder.clearCode) {
      resetCodeWidth(decoder, minCodeSize);
      afterClear = true;
      continue;
    }
    if (afterClear) {
      pushCodeAfterClear(decoder, code, previous);
      afterClear = false;
    } else if (!pushDataCode(decoder, code, previous)) {
      return ending(state, GifStop::badCode);
    }
    putStack(decoder, state, line);
  }
}

}  // namespace tamrivo::reference
