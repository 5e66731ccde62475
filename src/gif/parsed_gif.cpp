#include "gif/parsed_gif.h"

#include <limits>

namespace tamrivo {

ParsedGif::ParsedGif(std::span<const std::uint8_t> gif) {
  result.stop.why = GifStop::outOfMemory;
  // Offsets into the stream are 32-bit, as in the player.
  if (gif.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return;
  result = parseGif(animation, gif);
}

ParsedGif::~ParsedGif() { releaseFrames(animation); }

}  // namespace tamrivo
