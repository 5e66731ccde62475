/*
 * Converts integers to and from bytes by shifting, so the host's own byte order plays no part; the
 * readers do no bounds check, so a caller must first know that 2 or 4 bytes lie at `at`.
 */
#pragma once
// Numbers in byte streams: GIF, WAV and records are little-endian, MIDI is
// big-endian.
#include <cstdint>
#include <span>

#include "tools/player_file/tool_files.h"

namespace tamrivo::tool {

// Bits above the count asked for are dropped: 0x12345 in 2 bytes appends 45 23.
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

inline std::uint16_t littleEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return littleEndian16(bytes, at) | static_cast<std::uint32_t>(littleEndian16(bytes, at + 2))
                                         << 16;
}

}  // namespace tamrivo::tool
