/*
 * Ties a platform block to an object's lifetime; a negative length asks for no block, leaving data
 * null while size keeps the negative value.
 */
#include "payload/payload_buffer.h"

#include <cstddef>

#include "platform/files.h"

namespace tamrivo {

PayloadBuffer::PayloadBuffer(std::int32_t length)
    : data(length < 0 ? nullptr
                      : static_cast<std::uint8_t*>(
                            platform::allocateBlock(static_cast<std::size_t>(length)))),
      size(length),
      pos(0) {}

PayloadBuffer::~PayloadBuffer() {
  if (data != nullptr) platform::releaseBlock(data);
}

}  // namespace tamrivo
