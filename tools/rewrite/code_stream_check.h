#pragma once
// How far a browser gets through one image's LZW codes. The decoding itself
// is the player's decoder; this only finds where a browser would stop: at the
// end code, where the data runs out, or at a code that no table holds.
#include <cstdint>
#include <span>

namespace tamrivo::tool {

enum class CodeStreamEnd {
  endCode,      // the end code came, or every pixel that was asked for
  dataEnded,    // the sub-blocks ended first (the terminator, or the file)
  invalidCode,  // a code beyond the table, or a bad minimum code size
};

struct CodeStreamExtent {
  std::int64_t pixels = 0;  // decoded before the stream stopped
  CodeStreamEnd end = CodeStreamEnd::dataEnded;
};

// `data` starts at the minimum code size byte and holds the data sub-blocks.
// Stops early once `pixelLimit` pixels are known to be there.
CodeStreamExtent checkCodeStream(std::span<const std::uint8_t> data, std::int64_t pixelLimit);

}  // namespace tamrivo::tool
