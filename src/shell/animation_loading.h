#pragma once
#include "payload/locator.h"
#include "window/player.h"

namespace tamrivo {

// Loads the GIF payload of the file at `path`: 1 on success (the file closed,
// sourceFile empty), 0 when there is none or it has no global colour table.
int loadAnimation(Locator& locator, LoadedPicture& picture, const char* path, const char* marker);

}  // namespace tamrivo
