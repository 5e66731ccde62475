#include "gif/parsed_gif.h"

#include <algorithm>
#include <limits>

namespace tamrivo {

ParsedGif::ParsedGif(std::span<const std::uint8_t> gif) {
  result.end = GifEnd::outOfMemory;
  if (gif.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return;
  PayloadBuffer buffer(static_cast<std::int32_t>(gif.size()));
  if (buffer.data == nullptr) return;
  std::copy(gif.begin(), gif.end(), buffer.data);
  result = parseGif(animation, buffer);
}

ParsedGif::~ParsedGif() { releaseFrames(animation); }

}  // namespace tamrivo
