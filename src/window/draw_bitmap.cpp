#include "window/draw_bitmap.h"

namespace tamrivo {

static_assert(sizeof(BITMAPINFOHEADER) == sizeof(BitmapInfoHeader));

int drawBitmap(const IndexedBitmap& bitmap, HDC dc, int x, int y, int scale) {
  return StretchDIBits(dc, x, y, bitmap.width * scale, bitmap.height * scale, 0, 0, bitmap.width,
                       bitmap.height, bitmap.pixels,
                       reinterpret_cast<const BITMAPINFO*>(bitmapInfo(bitmap)), DIB_PAL_COLORS,
                       SRCCOPY);
}

}  // namespace tamrivo
