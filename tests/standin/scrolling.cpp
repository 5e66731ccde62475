/*
 * Fakes window rectangles, system metrics and standard scroll bars without a real window behind
 * them. State sits in two maps, one keyed by window handle and one by metric index; tests fill
 * them through the standin setters, and the API functions work on the same entries. Calls are
 * logged before they can be refused, so refused ones appear in the log too. Looking up an unknown
 * window's rectangle or bar creates its entry with the defaults.
 */
#include "standin/scrolling.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "standin/recorder.h"

namespace standin {
namespace {

struct WindowState {
  RECT rect{};
  ScrollBar bars[2] = {{0, 100, 0}, {0, 100, 0}};
};

const std::map<int, int> classicMetrics = {
    {SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16}, {SM_CYCAPTION, 19},
    {SM_CYMENU, 19},    {SM_CXFRAME, 4},    {SM_CYFRAME, 4},
};

std::map<HWND, WindowState> windows;
std::map<int, int> metrics = classicMetrics;

void reset() {
  windows.clear();
  metrics = classicMetrics;
}
const bool registered = onReset(&reset);

bool isStandardBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

// The minimum is applied last, so it wins if the range is reversed. In a range of 0 to 100, 130
// gives 100 and -5 gives 0.
int insideRange(const ScrollBar& bar, int position) {
  return std::max(bar.minimum, std::min(position, bar.maximum));
}

std::string rectText(const RECT* rect) {
  if (rect == nullptr) return "null";
  std::ostringstream out;
  out << '{' << rect->left << ", " << rect->top << ", " << rect->right << ", " << rect->bottom
      << '}';
  return out.str();
}

}  // namespace

void setWindowRect(HWND window, RECT rect) { windows[window].rect = rect; }
void setSystemMetric(int index, int value) { metrics[index] = value; }
// Stored as given, without clamping. The bar number indexes the two-element array directly, so it
// must be SB_HORZ or SB_VERT.
void setScrollBar(HWND window, int bar, ScrollBar state) { windows[window].bars[bar] = state; }
ScrollBar scrollBar(HWND window, int bar) { return windows[window].bars[bar]; }

}  // namespace standin

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  standin::record("GetWindowRect", hWnd, lpRect);
  if (standin::shouldFail("GetWindowRect")) return FALSE;
  *lpRect = standin::windows[hWnd].rect;
  return TRUE;
}

int GetSystemMetrics(int nIndex) {
  standin::record("GetSystemMetrics", nIndex);
  // Uses find() rather than [] so that asking for an unknown metric adds no entry.
  const auto found = standin::metrics.find(nIndex);
  return found == standin::metrics.end() ? 0 : found->second;
}

int GetScrollPos(HWND hWnd, int nBar) {
  standin::record("GetScrollPos", hWnd, nBar);
  if (!standin::isStandardBar(nBar)) return 0;
  return standin::windows[hWnd].bars[nBar].position;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  standin::record("SetScrollPos", hWnd, nBar, nPos, bRedraw);
  if (!standin::isStandardBar(nBar)) return 0;
  standin::ScrollBar& bar = standin::windows[hWnd].bars[nBar];
  const int previous = bar.position;
  bar.position = standin::insideRange(bar, nPos);
  return previous;
}

BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  standin::record("GetScrollRange", hWnd, nBar, lpMinPos, lpMaxPos);
  if (!standin::isStandardBar(nBar)) return FALSE;
  const standin::ScrollBar& bar = standin::windows[hWnd].bars[nBar];
  *lpMinPos = bar.minimum;
  *lpMaxPos = bar.maximum;
  return TRUE;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  standin::record("SetScrollRange", hWnd, nBar, nMinPos, nMaxPos, bRedraw);
  if (!standin::isStandardBar(nBar)) return FALSE;
  standin::ScrollBar& bar = standin::windows[hWnd].bars[nBar];
  bar.minimum = nMinPos;
  bar.maximum = nMaxPos;
  // Clamps once both limits are in place: position 80 becomes 50 when the range shrinks to 0 to
  // 50.
  bar.position = standin::insideRange(bar, bar.position);
  return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  std::ostringstream text;
  // Built by hand because record() would log the rectangle's address. The text reads like
  // InvalidateRect(0x1000, {0, 0, 10, 20}, 1).
  text << "InvalidateRect(";
  standin::detail::appendArgument(text, hWnd);
  text << ", " << standin::rectText(lpRect) << ", " << bErase << ')';
  standin::recordText(text.str());
  return TRUE;
}
