#pragma once
// Raising short frame delays, for authors who want browser-like timing.
#include <cstdint>
#include <span>

#include "tools/foundation/tool_files.h"

namespace tamrivo::tool {

// The GIF with every frame delay below `minimum` (hundredths of a second)
// raised to it: graphic control extensions are patched, and an image that
// has none gets one. Nothing else changes. A problem when the GIF's blocks
// cannot be walked to their end.
Outcome<Bytes> raiseDelays(std::span<const std::uint8_t> gif, std::uint16_t minimum);

}  // namespace tamrivo::tool
