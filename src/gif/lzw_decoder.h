#pragma once
// Variable-length-code LZW decompression of one GIF image's data. Input comes
// through nextDataByte, one sub-block at a time; every finished line goes to
// emitRow.
#include <cstdint>

#include "gif/row_sink.h"

namespace tamrivo {

inline constexpr int lzwTableSize = 4096;  // codes are at most 12 bits wide
inline constexpr std::int32_t maxLineWidth = 65535;

// Results of decodeImageData besides 0 (the end code arrived, or the data ran
// out: every completed line has been delivered, a partial one is dropped),
// the final emitRow's result, and a negative value of the source when the
// minimum code size byte is missing.
inline constexpr int badMinCodeSize = -20;  // below 2 or above 9
inline constexpr int badLineWidth = -21;    // outside 1 to maxLineWidth
// The data's zero-length terminator came before the end code; it has been
// read, so the stream stands at the next block.
inline constexpr int terminatorBeforeEndCode = -22;

// The decoder's fixed storage: nothing is allocated while decoding. The
// string tables keep their contents from one image to the next, which only
// codes beyond nextFreeSlot can reach. Value-initialise it before first use.
struct LzwDecoder {
  std::int32_t codeWidth;  // bits per code: minCodeSize + 1 up to 12
  std::int32_t topSlot;    // 2^codeWidth: the width grows when nextFreeSlot reaches it
  std::int32_t clearCode;
  std::int32_t endCode;
  std::int32_t firstFreeSlot;
  std::int32_t nextFreeSlot;
  std::uint16_t prefix[lzwTableSize];      // the code whose string a table code extends
  std::uint8_t suffix[lzwTableSize];       // the last pixel of a table code's string
  std::uint8_t decodeStack[lzwTableSize];  // one string's pixels, last pixel first
  std::int32_t stackDepth;
  std::int32_t bitsLeft;   // high bits of currentByte not taken yet
  std::int32_t bytesLeft;  // bytes of the current sub-block not taken yet
  std::uint8_t currentByte;
  std::uint8_t blockBuffer[255];
  std::int32_t blockPos;
  std::uint8_t lineBuffer[maxLineWidth];
};

// Decodes one image's data, from its minimum code size byte on, into lines of
// `lineWidth` pixels. The stream is left just after the last sub-block read.
int decodeImageData(LzwDecoder& decoder, DecodeState& state, std::int32_t lineWidth);

}  // namespace tamrivo
