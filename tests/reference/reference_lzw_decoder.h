#pragma once
// The plain LZW decoder, kept as the reference that the fast one in src/gif
// must match exactly: every code's string is pushed down its prefix chain onto
// a stack and popped into the line, and input comes a byte at a time.
#include <cstdint>

#include "gif/lzw_decoder.h"
#include "gif/row_sink.h"

namespace tamrivo::reference {

// Value-initialise it before first use.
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

// Same results and stream position as tamrivo::decodeImageData.
GifStop decodeImageData(LzwDecoder& decoder, DecodeState& state, std::int32_t lineWidth);

}  // namespace tamrivo::reference
