/*
 * Passes the arguments to the recorder and copies no pixels itself; success is srcHeight, as a
 * count of scan lines, and failure is 0.
 */
#include "standin/gdi.h"

#include "standin/recorder.h"

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop) {
  standin::record("StretchDIBits", dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth,
                  srcHeight, bits, info, usage, rop);
  return standin::shouldFail("StretchDIBits") ? 0 : srcHeight;
}
