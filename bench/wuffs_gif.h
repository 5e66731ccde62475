#pragma once
// wuffs's GIF decoder, the second peer of the bench; built only when its
// source is beside the project.
#include <cstdint>
#include <optional>

#include "gif_bench.h"

namespace tamrivo::bench {

struct WuffsDecode {
  std::int32_t frames;
  double pixels;  // every frame's, written once into the one canvas
};

// Decodes every frame of `gif` into one canvas-sized buffer, allocated for
// the call as our parse allocates its frames; none when wuffs is not built.
std::optional<WuffsDecode> decodeWithWuffs(const Bytes& gif);

}  // namespace tamrivo::bench
