#include "gif/parsed_gif.h"

#include <algorithm>
#include <limits>

#include "gif/gif_parser.h"

namespace tamrivo {

ParsedGif::ParsedGif(std::span<const std::uint8_t> gif) {
  if (gif.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return;
  PayloadBuffer buffer(static_cast<std::int32_t>(gif.size()));
  if (buffer.data == nullptr) return;
  std::copy(gif.begin(), gif.end(), buffer.data);
  parseGif(animation, buffer);
}

ParsedGif::~ParsedGif() { releaseFrames(animation); }

}  // namespace tamrivo
