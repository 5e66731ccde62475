/*
 * Keeps a GIF in a payload buffer behind an untyped pointer and parses it from the start on each
 * call, so one object can be decoded repeatedly.
 */
#include "stub_flags_decoder.h"

#include <cstring>

#include "gif/animation.h"
#include "gif/gif_parser.h"
#include "payload/payload_buffer.h"

namespace stub_build {

namespace {
tamrivo::PayloadBuffer& held(void* buffer) { return *static_cast<tamrivo::PayloadBuffer*>(buffer); }
}  // namespace

StubFlagsDecoder::StubFlagsDecoder(const std::uint8_t* gif, std::size_t size)
    : buffer_(new tamrivo::PayloadBuffer(static_cast<std::int32_t>(size))) {
  std::memcpy(held(buffer_).data, gif, size);
}

StubFlagsDecoder::~StubFlagsDecoder() { delete &held(buffer_); }

std::int32_t StubFlagsDecoder::decodeAll() {
  tamrivo::Animation animation{};
  held(buffer_).pos = 0;
  tamrivo::parseGif(animation, held(buffer_));
  // Taken before the release, so the count doesn't depend on what releaseFrames leaves behind.
  const std::int32_t frames = animation.frameCount;
  tamrivo::releaseFrames(animation);
  return frames;
}

}  // namespace stub_build
