#pragma once
#include "gif/animation.h"
#include "payload/locator.h"
#include "platform/win32.h"

namespace tamrivo {

// What a successful load leaves: the animation, its palette and the canvas.
struct LoadedPicture {
  Animation animation = {};
  HPALETTE animationPalette = nullptr;
  IndexedBitmap canvas = {};
};

// Loads the GIF payload of the file at `path`: 1 on success (the file closed,
// sourceFile empty), 0 when there is none or it has no global colour table.
int loadAnimation(Locator& locator, LoadedPicture& picture, const char* path, const char* marker);

}  // namespace tamrivo
