#pragma once
#include "gif/animation.h"
#include "platform/win32.h"

namespace tamrivo {

// Palette index i is GIF colour i, so frame pixels need no translation.
HPALETTE createAnimationPalette(const ColorTable& table);

}  // namespace tamrivo
