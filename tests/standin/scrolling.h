#pragma once
// Window rectangles, system metrics, standard scroll bars and invalidation.
#include "standin/types.h"

using LPINT = int*;
using LPRECT = RECT*;

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;

inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;

inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
int GetSystemMetrics(int nIndex);
int GetScrollPos(HWND hWnd, int nBar);
// Keeps the position inside the bar's range; returns the previous position.
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
// Pulls the position into the new range.
BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
// Recorded with the rectangle's contents: "{left, top, right, bottom}" or null.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);

namespace standin {

struct ScrollBar {
  int minimum;
  int maximum;
  int position;
};

// A window that was never set has the rectangle {0, 0, 0, 0}.
void setWindowRect(HWND window, RECT rect);
// Until set, the metrics are those of a classic desktop: frame 4, caption 19,
// menu 19, scroll bar 16.
void setSystemMetric(int index, int value);
// A bar that was never set has the standard range 0 to 100 and position 0.
// Neither records a call.
void setScrollBar(HWND window, int bar, ScrollBar state);
ScrollBar scrollBar(HWND window, int bar);

}  // namespace standin
