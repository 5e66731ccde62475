#pragma once
#include <cstdint>

#include "platform/win32.h"

namespace tamrivo {

// Shows, hides and sizes the scroll bars for a picture of W × H pixels.
void updateScrollRanges(HWND window, std::int32_t pictureWidth, std::int32_t pictureHeight);
void setScrollLimit(HWND window, int bar, std::int32_t maximum);
void applyScrollCommand(HWND window, int bar, WORD code, WORD thumbPosition);

}  // namespace tamrivo
