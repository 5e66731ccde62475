#pragma once
// Numbers as the files we read write them: GIF, WAV, WebP, PE headers and
// our own records little-endian, MIDI and PNG big-endian. Callers check the
// bytes are there first.
#include <cstdint>

namespace tamrivo {

constexpr std::uint32_t littleEndian16(const std::uint8_t* at) {
  return at[0] | std::uint32_t{at[1]} << 8;
}

constexpr std::uint32_t littleEndian24(const std::uint8_t* at) {
  return littleEndian16(at) | std::uint32_t{at[2]} << 16;
}

constexpr std::uint32_t littleEndian32(const std::uint8_t* at) {
  return littleEndian24(at) | std::uint32_t{at[3]} << 24;
}

constexpr std::uint32_t bigEndian16(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 8 | at[1];
}

constexpr std::uint32_t bigEndian32(const std::uint8_t* at) {
  return bigEndian16(at) << 16 | bigEndian16(at + 2);
}

}  // namespace tamrivo
