#pragma once
#include <cstdint>

namespace tamrivo {

// One payload in memory. Held as a local by its owner, so the block is given
// back on every way out.
struct PayloadBuffer {
  std::uint8_t* data;  // null when the block could not be had
  std::int32_t size;
  std::int32_t pos;  // the consumer's read position

  explicit PayloadBuffer(std::int32_t length);
  ~PayloadBuffer();
  PayloadBuffer(const PayloadBuffer&) = delete;
  PayloadBuffer& operator=(const PayloadBuffer&) = delete;
};

}  // namespace tamrivo
