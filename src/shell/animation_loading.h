#pragma once
#include "gif/gif_scanner.h"
#include "payload/locator.h"
#include "window/player.h"

namespace tamrivo {

// Loads the GIF payload of the file at `path`: 1 on success (the file closed,
// sourceFile empty), 0 when there is none or it has no global colour table.
int loadAnimation(Locator& locator, LoadedPicture& picture, const char* path, const char* marker);

// Reads the GIF stream in `gif` into the picture: the animation with every
// frame decoded, its palette and the canvas. 1 on success, 0 when there is no
// global colour table to show the frames with.
int loadPicture(LoadedPicture& picture, GifBytes gif);

}  // namespace tamrivo
