#pragma once
// The GIFs the benchmark makes itself with giflib's encoder.
#include <filesystem>
#include <string>
#include <vector>

#include "gif_bench.h"

namespace tamrivo::bench {

struct NamedGif {
  std::string name;
  Bytes bytes;
  std::filesystem::path path;  // empty for the GIFs made here
};

// A noisy photo-like frame, an animation of small changing rectangles and a
// large frame of flat areas.
std::vector<NamedGif> makeBenchGifs();

}  // namespace tamrivo::bench
