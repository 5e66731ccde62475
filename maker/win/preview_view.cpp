#include "maker/win/preview_view.h"

#include "window/draw_bitmap.h"

namespace tamrivo::maker {

namespace {

Preview* previewOf(HWND view) {
  return reinterpret_cast<Preview*>(GetWindowLongPtrW(view, GWLP_USERDATA));
}

void paintPreview(HWND view, const Preview* preview) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(view, &paint);
  RECT area;
  GetClientRect(view, &area);
  if (preview != nullptr && preview->showing) {
    const IndexedBitmap& canvas = preview->picture.canvas;
    const Placement place = placePicture(canvas.width, canvas.height, area.right, area.bottom);
    const HPALETTE previous = SelectPalette(dc, preview->picture.animationPalette, FALSE);
    RealizePalette(dc);
    drawBitmap(canvas, dc, place.x, place.y, place.scale);
    SelectPalette(dc, previous, FALSE);
    ExcludeClipRect(dc, place.x, place.y, place.x + canvas.width * place.scale,
                    place.y + canvas.height * place.scale);
  }
  FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
  EndPaint(view, &paint);
}

LRESULT CALLBACK previewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paintPreview(view, previewOf(view));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint fills every pixel
    case WM_TIMER:
      if (Preview* preview = previewOf(view)) {
        stepPreview(*preview, view, wParam);
        // The step invalidates the frame's rectangle on the canvas; here the
        // canvas is scaled and centred.
        InvalidateRect(view, nullptr, FALSE);
      }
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
