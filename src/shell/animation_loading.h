#pragma once
#include "gif/gif_scanner.h"
#include "payload/locator.h"
#include "platform/win32.h"
#include "player_core/player_core.h"

namespace tamrivo {

// Loads the GIF payload of the file at `path`: 1 on success (the file closed,
// sourceFile empty), 0 when there is none or it has no global colour table.
int loadAnimation(Locator& locator, PlayerCore& core, HPALETTE& animationPalette, const char* path,
                  const char* marker);

// Reads the GIF stream in `gif` into the core (the animation with every frame
// decoded, and the canvas) and makes its palette. 1 on success, 0 when there
// is no global colour table to show the frames with.
int loadPicture(PlayerCore& core, HPALETTE& animationPalette, GifBytes gif);

}  // namespace tamrivo
