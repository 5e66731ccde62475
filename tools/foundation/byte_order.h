/*
 * Appends numbers to a byte vector in either byte order, and reads them from a span by passing a
 * pointer to the base readers. The offset is not compared with the span's size, so the caller must
 * know that the whole number lies inside.
 */
#pragma once
// Numbers written into the files the tool makes, and read out of spans.
#include <cstdint>
#include <span>

#include "base/byte_order.h"
#include "tools/foundation/tool_files.h"

namespace tamrivo::tool {

// `bytes` is the width, at most 4; higher bytes of `value` are dropped. 0x1234 in 2 bytes gives 34
// 12.
inline void putLittleEndian(Bytes& out, std::uint32_t value, int bytes) {
  for (int shift = 0; shift < 8 * bytes; shift += 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// For 2 bytes the shifts are 8, then 0.
inline void putBigEndian(Bytes& out, std::uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// The tool reads numbers out of spans, at an offset.
inline std::uint32_t littleEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return tamrivo::littleEndian16(bytes.data() + at);
}

inline std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return tamrivo::littleEndian32(bytes.data() + at);
}

inline std::uint32_t bigEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return tamrivo::bigEndian16(bytes.data() + at);
}

inline std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return tamrivo::bigEndian32(bytes.data() + at);
}

using tamrivo::bigEndian16;
using tamrivo::bigEndian32;
using tamrivo::littleEndian16;
using tamrivo::littleEndian24;
using tamrivo::littleEndian32;

}  // namespace tamrivo::tool
