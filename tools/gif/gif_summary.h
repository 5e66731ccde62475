#pragma once
// What the player makes of a GIF, told through the player's own parser.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gif/animation.h"
#include "gif/gif_parser.h"
#include "tools/foundation/problem.h"

namespace tamrivo::tool {

struct GifSummary {
  std::int32_t screenWidth = 0;
  std::int32_t screenHeight = 0;
  std::int32_t colorCount = 0;
  std::int32_t frameCount = 0;
  std::int64_t loopMilliseconds = 0;  // one pass through the frames, as the player times them
  std::uint64_t frameBytes = 0;       // decoded frames
  std::uint64_t canvasBytes = 0;
  std::vector<std::string> warnings;  // what the player shows differently from a browser
  Check readingProblem;               // how the player's reading ends short
};

GifSummary summarizeGif(std::span<const std::uint8_t> gif);

// What a parse that did not read the whole stream cleanly ran into, as a
// sentence; none when it read every block up to the trailer.
Check readingProblem(const GifParseResult& result);

// Why the player would show no animation at all; none when it shows one.
Check gifRefusal(const GifSummary& summary);

// The summary as lines of text, warnings excluded.
std::vector<std::string> describeGif(const GifSummary& summary);

}  // namespace tamrivo::tool
