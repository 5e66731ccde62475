#pragma once
// The window that the preview plays in: it paints the canvas through the
// animation's palette, whole and at a whole scale, and takes the frame
// timer's steps. Its state is the Preview that the maker's window owns.
#include <windows.h>

#include "maker/preview.h"

namespace tamrivo::maker {

inline constexpr wchar_t previewClassName[] = L"TamrivoPreview";

bool registerPreviewClass(HINSTANCE instance);
void attachPreview(HWND view, Preview& preview);

}  // namespace tamrivo::maker
