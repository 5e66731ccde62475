#pragma once
#include "picture/indexed_bitmap.h"
#include "platform/win32.h"

namespace tamrivo {

// Draws the whole bitmap into the width × height area whose top-left corner
// is at (x, y) of dc, its colours taken from the palette selected into dc.
// The player draws at the bitmap's own size; the maker's preview scales it.
int drawBitmap(const IndexedBitmap& bitmap, HDC dc, int x, int y, int width, int height);

}  // namespace tamrivo
