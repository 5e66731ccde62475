#pragma once
// An animated or still WebP as a browser shows it, through libwebp's demuxer
// and animation decoder, which blend and dispose each frame on the canvas.
#include <cstdint>
#include <memory>
#include <span>

#include "tools/convert/canvas_pictures.h"
#include "tools/player_file/problem.h"

namespace tamrivo::tool {

// Whether the WebP's chunks are whole and in place, and its frames on its
// canvas, which must fit the tool's largest picture: checked before a pixel
// is decoded.
Check webpProblem(std::span<const std::uint8_t> webp);

// Reads `webp`, which must outlive it; webpProblem() first.
Outcome<std::unique_ptr<CanvasReader>> openWebp(std::span<const std::uint8_t> webp);

}  // namespace tamrivo::tool
