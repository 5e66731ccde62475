#pragma once
// An APNG, or a still PNG as one frame, as a browser shows it. Debian's
// libpng has no APNG support, so the chunks (acTL, fcTL, fdAT) are read
// here: every chunk's CRC checked but that of a frame's data (Chromium uses
// it regardless), frames kept on the canvas and in sequence, each frame
// blended and disposed on the canvas as the format says, line by line, and
// the default image left out when it is not part of the animation.
#include <cstdint>
#include <memory>
#include <span>

#include "tools/animation/placed_frames.h"
#include "tools/foundation/problem.h"

namespace tamrivo::tool {

// Reads `png`, which must outlive it. Every chunk is checked, and the canvas
// and the frames against what pack decodes, before a pixel is decoded.
Outcome<std::unique_ptr<CanvasReader>> openApng(std::span<const std::uint8_t> png,
                                                Reading reading = Reading::pictures,
                                                DecodeBudget budget = DecodeBudget::held);

// Whether an acTL chunk comes before the image data: an APNG.
bool isApng(std::span<const std::uint8_t> png);

}  // namespace tamrivo::tool
