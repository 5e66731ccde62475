#pragma once
#include "picture/indexed_bitmap.h"
#include "platform/win32.h"

namespace tamrivo {

// Draws the whole bitmap with its top-left corner at (x, y) of dc, each pixel
// as a square of `scale` device pixels, its colours taken from the palette
// selected into dc.
int drawBitmap(const IndexedBitmap& bitmap, HDC dc, int x, int y, int scale = 1);

}  // namespace tamrivo
