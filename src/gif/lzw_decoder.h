#pragma once
// Variable-length-code LZW decompression of one GIF image's data. Input comes
// through the scanner's sub-block cursor, read where it lies; every finished
// line goes to emitRow.
#include <cstdint>

#include "gif/row_sink.h"

namespace tamrivo {

inline constexpr std::int32_t maxLineWidth = 65535;

// Pixels are decoded into this window and handed on from there line by line.
// It keeps the recent output, so a code's string is copied from where it was
// put before rather than gathered pixel by pixel down its prefix chain.
inline constexpr std::int32_t outputWindowSize = 256 * 1024;
// In front of the window: every single-pixel code's pixel, to copy from like
// any other string.
inline constexpr std::int32_t pixelCodeCount = 512;

inline constexpr std::int32_t notInWindow = INT32_MIN;

// Where the string of a code lies, relative to the start of the output
// window, and how many pixels it has.
struct StringCopy {
  std::int32_t start;   // notInWindow: it has to be gathered down the prefix chain
  std::int32_t length;  // 0: it depends on entries not made yet, so it may change
};

// The decoder's fixed storage: nothing is allocated while decoding. The
// string tables keep their contents from one image to the next, which only
// codes beyond nextFreeSlot can reach; an entry never made reads as a
// cleared one, code 0 then pixel 0. Nothing needs clearing, so a decoder that
// is not value-initialised starts fast.
struct LzwDecoder {
  StringCopy copies[lzwTableSize];  // for the single pixels and the table codes
  std::int32_t codeWidth;           // bits per code: minCodeSize + 1 up to 12
  std::int32_t topSlot;             // 2^codeWidth: the width grows when nextFreeSlot reaches it
  std::int32_t clearCode;
  std::int32_t endCode;
  std::int32_t firstFreeSlot;
  std::int32_t nextFreeSlot;
  std::int32_t entriesMadeBelow = 0;       // all made up to the last clear code or image end
  std::int32_t pixelCodesFor = 0;          // the clear code whose single pixels copies holds
  std::uint16_t prefix[lzwTableSize];      // the code whose string a table code extends
  std::uint8_t suffix[lzwTableSize];       // the last pixel of a table code's string
  std::uint8_t decodeStack[lzwTableSize];  // one gathered string, last pixel first
  std::uint8_t output[pixelCodeCount + outputWindowSize];  // the pixel codes, then the window
};

// Decodes one image's data, from its minimum code size byte on, into lines of
// `lineWidth` pixels. The cursor is left just after the last sub-block read.
// How the data ended: complete once the row sink has let go of the source
// after the last line; else endCode (a partial last line went out too),
// terminatorBeforeEndCode (the terminator has been read, so the stream
// stands at the next block), cutBlock (the stream ended, or the minimum code
// size byte is missing) or badCode (every complete line went out first).
GifStop decodeImageData(LzwDecoder& decoder, DecodeState& state, std::int32_t lineWidth,
                        GifReadOptions options = {});

}  // namespace tamrivo
