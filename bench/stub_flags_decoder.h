#pragma once
// The parser and the decoder compiled as the player stub compiles them (see
// cmake/stub-flags.cmake), beside the bench's own build: its sources are
// built again under another namespace, so this header names none of ours.
#include <cstddef>
#include <cstdint>

namespace stub_build {

// Holds a copy of one GIF, as the player holds its GIF record.
class StubFlagsDecoder {
 public:
  StubFlagsDecoder(const std::uint8_t* gif, std::size_t size);
  ~StubFlagsDecoder();
  StubFlagsDecoder(const StubFlagsDecoder&) = delete;
  StubFlagsDecoder& operator=(const StubFlagsDecoder&) = delete;

  // Parses and decodes every frame, then gives them back; returns the frames.
  std::int32_t decodeAll();

 private:
  void* buffer_;
};

}  // namespace stub_build
