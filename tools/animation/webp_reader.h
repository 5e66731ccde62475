#pragma once
// An animated or still WebP as a browser shows it: libwebp's demuxer places
// the frames and its decoder decodes each one, blended and disposed on the
// canvas here within the frame's own rectangle.
#include <cstdint>
#include <memory>
#include <span>

#include "tools/animation/placed_frames.h"
#include "tools/foundation/problem.h"

namespace tamrivo::tool {

// Reads `webp`, which must outlive it. Its chunks are checked to be whole
// and in place, its frames on its canvas, and the canvas and the frames
// against what pack decodes, before a pixel is decoded.
Outcome<std::unique_ptr<CanvasReader>> openWebp(std::span<const std::uint8_t> webp,
                                                Reading reading = Reading::pictures,
                                                DecodeBudget budget = DecodeBudget::held);

}  // namespace tamrivo::tool
