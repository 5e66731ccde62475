#include "window/scrolling.h"

#include <algorithm>
#include <optional>

namespace tamrivo {

namespace {

constexpr int lineStep = 10;
constexpr int pageStep = 100;

// The area inside the sizing frame and below the caption and a one-line menu
// bar, scroll bars included: the reverse of the creation size, and unchanged
// when a bar appears or goes.
struct InnerSize {
  std::int32_t width;
  std::int32_t height;
};

InnerSize innerSize(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const int frameWidth = GetSystemMetrics(SM_CXFRAME);
  const int frameHeight = GetSystemMetrics(SM_CYFRAME);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  const int menu = GetSystemMetrics(SM_CYMENU);
  return {r.right - 2 * frameWidth - r.left, r.bottom - 2 * frameHeight - caption - menu - r.top};
}

std::optional<int> scrolledPosition(WORD code, int position, WORD thumbPosition, int minimum,
                                    int maximum) {
  switch (code) {
    case SB_LINEUP:
      return position - lineStep;
    case SB_LINEDOWN:
      return position + lineStep;
    case SB_PAGEUP:
      return position - pageStep;
    case SB_PAGEDOWN:
      return position + pageStep;
    case SB_THUMBPOSITION:
      return thumbPosition;
    case SB_TOP:
      return minimum;
    case SB_BOTTOM:
      return maximum;
    default:  // SB_THUMBTRACK, SB_ENDSCROLL and beyond: the picture stays
      return std::nullopt;
  }
}

}  // namespace

void updateScrollRanges(HWND window, std::int32_t pictureWidth, std::int32_t pictureHeight) {
  const InnerSize inner = innerSize(window);
  if (inner.width < pictureWidth || inner.height < pictureHeight) {
    // Each maximum counts the other bar as covering picture, shown or not.
    setScrollLimit(window, SB_HORZ, pictureWidth + GetSystemMetrics(SM_CXVSCROLL) - inner.width);
    setScrollLimit(window, SB_VERT, pictureHeight + GetSystemMetrics(SM_CYHSCROLL) - inner.height);
  } else {
    setScrollLimit(window, SB_VERT, 0);
    setScrollLimit(window, SB_HORZ, 0);
  }
  InvalidateRect(window, nullptr, TRUE);
}

void setScrollLimit(HWND window, int bar, std::int32_t maximum) {
  maximum = std::max(maximum, 0);
  // Pulled back silently: the range change below redraws the bar anyway.
  if (GetScrollPos(window, bar) > maximum) SetScrollPos(window, bar, maximum, FALSE);
  SetScrollRange(window, bar, 0, maximum, TRUE);
}

void applyScrollCommand(HWND window, int bar, WORD code, WORD thumbPosition) {
  int minimum = 0;
  int maximum = 0;
  GetScrollRange(window, bar, &minimum, &maximum);
  const int position = GetScrollPos(window, bar);
  const std::optional<int> target =
      scrolledPosition(code, position, thumbPosition, minimum, maximum);
  if (!target) return;
  // Unclamped: the scroll bar keeps its position inside its range itself.
  SetScrollPos(window, bar, *target, TRUE);
  InvalidateRect(window, nullptr, TRUE);
}

}  // namespace tamrivo
