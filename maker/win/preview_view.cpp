/*
 * Paints the preview and passes its timer messages on. attachPreview stores the address of the
 * owner's Preview in the window's user data, and the window procedure reads it back for each paint
 * and timer message, so the Preview must stay at that address while the view can get messages.
 * Until one is attached, or while it is not showing, a paint gives the hint instead of the canvas.
 */
#include "maker/win/preview_view.h"

#include "picture/indexed_bitmap.h"
#include "window/draw_bitmap.h"

namespace tamrivo::maker {

namespace {

Preview* previewOf(HWND view) {
  return reinterpret_cast<Preview*>(GetWindowLongPtrW(view, GWLP_USERDATA));
}

// The canvas through the animation's palette, at `place`; a shrunk one
// shows every shrink-th pixel whole, as COLORONCOLOR drops the others.
void drawCanvas(HDC dc, const Preview& preview, const Placement& place) {
  const HPALETTE previous = SelectPalette(dc, preview.animationPalette, FALSE);
  RealizePalette(dc);
  SetStretchBltMode(dc, COLORONCOLOR);
  drawBitmap(preview.core.canvas, dc, place.x, place.y, place.width, place.height);
  SelectPalette(dc, previous, FALSE);
  // Keeps the background fill that follows off the picture, so the picture is not painted over and
  // does not flicker.
  ExcludeClipRect(dc, place.x, place.y, place.x + place.width, place.y + place.height);
}

// With nothing to show, the view's text says what to do.
void drawHint(HWND view, HDC dc, RECT area) {
  wchar_t hint[128];
  if (GetWindowTextW(view, hint, 128) == 0) return;
  // The view does not handle WM_SETFONT and so has no font of its own; the hint takes its
  // parent's.
  const auto font = reinterpret_cast<HFONT>(SendMessageW(GetParent(view), WM_GETFONT, 0, 0));
  const HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  InflateRect(&area, -8, -8);
  DrawTextW(dc, hint, -1, &area, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
  SelectObject(dc, previous);
}

void paintPreview(HWND view, const Preview* preview) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(view, &paint);
  RECT area;
  GetClientRect(view, &area);
  const bool showing = preview != nullptr && preview->showing;
  if (showing) {
    const IndexedBitmap& canvas = preview->core.canvas;
    drawCanvas(dc, *preview, placePicture(canvas.width, canvas.height, area.right, area.bottom));
  }
  FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
  if (!showing) drawHint(view, dc, area);
  EndPaint(view, &paint);
}

LRESULT CALLBACK previewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paintPreview(view, previewOf(view));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint fills every pixel
    // Both change what the whole view shows: the text is the hint, and the size decides the
    // picture's place. Invalidating only marks the view, so the paint comes later, once the new
    // text is stored.
    case WM_SETTEXT:
    case WM_SIZE:
      InvalidateRect(view, nullptr, FALSE);
      return DefWindowProcW(view, message, wParam, lParam);
    case WM_TIMER:
      if (Preview* preview = previewOf(view)) stepPreview(*preview, view, wParam);
      return 0;
    default:
      return DefWindowProcW(view, message, wParam, lParam);
  }
}

}  // namespace

bool registerPreviewClass(HINSTANCE instance) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &previewProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = previewClassName;
  return RegisterClassW(&windowClass) != 0;
}

void attachPreview(HWND view, Preview& preview) {
  SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&preview));
}

}  // namespace tamrivo::maker
