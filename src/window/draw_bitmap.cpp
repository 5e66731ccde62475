/*
 * Stretches an indexed bitmap onto a device context, handing its own header to Windows as a
 * BITMAPINFO.
 */
#include "window/draw_bitmap.h"

namespace tamrivo {

// The cast below relies on this match.
static_assert(sizeof(BITMAPINFOHEADER) == sizeof(BitmapInfoHeader));

int drawBitmap(const IndexedBitmap& bitmap, HDC dc, int x, int y, int width, int height) {
  return StretchDIBits(dc, x, y, width, height, 0, 0, bitmap.width, bitmap.height, bitmap.pixels,
                       reinterpret_cast<const BITMAPINFO*>(bitmapInfo(bitmap)), DIB_PAL_COLORS,
                       SRCCOPY);
}

}  // namespace tamrivo
