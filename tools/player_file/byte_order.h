#pragma once
// Appending numbers to byte streams: GIF, WAV and records are little-endian,
// MIDI is big-endian.
#include <cstdint>

#include "tools/player_file/tool_files.h"

namespace tamrivo::tool {

inline void putLittleEndian(Bytes& out, std::uint32_t value, int bytes) {
  for (int shift = 0; shift < 8 * bytes; shift += 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

inline void putBigEndian(Bytes& out, std::uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

}  // namespace tamrivo::tool
