#pragma once
// What the player's parser allocates for a GIF's frames, counted from the
// image descriptors alone, against the player's decode budget: a GIF past it
// is cut by the player, so the tool says so before anything is decoded.
#include <cstdint>
#include <span>

#include "tools/foundation/problem.h"

namespace tamrivo::tool {

struct FrameNeed {
  std::uint64_t pixelBytes = 0;  // every image's bitmap, rows padded as the player pads them
  std::uint64_t frames = 0;
  std::uint64_t framesWithin = 0;  // those the player decodes before it stops
};

// Counts the images as the player's parser reaches them: up to the trailer,
// the first byte that starts no block, or a malformed graphic control
// extension; an image cut by the end of the file still counts.
FrameNeed frameNeedOf(std::span<const std::uint8_t> gif);

// None when the player decodes every frame; else how much it would need.
Check frameBudgetProblem(const FrameNeed& need);
Check frameBudgetProblem(std::span<const std::uint8_t> gif);

}  // namespace tamrivo::tool
