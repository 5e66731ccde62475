#pragma once
#include "picture/indexed_bitmap.h"
#include "platform/win32.h"

namespace tamrivo {

// Draws the whole bitmap 1:1 with its top-left corner at (x, y) of dc, its
// colours taken from the palette selected into dc.
int drawBitmap(const IndexedBitmap& bitmap, HDC dc, int x, int y);

}  // namespace tamrivo
