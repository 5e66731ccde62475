/*
 * Moves a dialog's controls as it is resized and keeps its size in the registry between runs. take
 * must run first, at the dialog's first size: it records what follow and limit work from, and both
 * do nothing before it. Each resize is worked out from those first places, not the current ones,
 * so no error builds up. restoredShowCommand reads back what saveWindowSize wrote.
 */
#include "maker/win/window_layout.h"

#include <algorithm>

namespace tamrivo::maker {

namespace {

SIZE sizeOf(const RECT& rect) { return {rect.right - rect.left, rect.bottom - rect.top}; }

// How far one edge shifts; farEdge means the right or bottom one. With 50 gained, move shifts both
// edges by 50, grow only the far one, so the control is 50 larger, and stay neither.
LONG followed(Anchor::Follow follow, LONG gained, bool farEdge) {
  if (follow == Anchor::move) return gained;
  if (follow == Anchor::grow && farEdge) return gained;
  return 0;
}

constexpr wchar_t settingsKey[] = L"Software\\Tamrivo\\Tamrivo Maker";
constexpr wchar_t sizeValue[] = L"Window size";

// Width, height and 1 when maximised.
using KeptSize = DWORD[3];

}  // namespace

void WindowLayout::take(HWND dialog, std::span<const Anchor> anchors) {
  RECT area;
  GetClientRect(dialog, &area);
  client_ = sizeOf(area);
  GetWindowRect(dialog, &area);
  // The outer size, since Windows counts the frame in the minimum tracking size that limit sets.
  window_ = sizeOf(area);
  for (const Anchor& anchor : anchors) {
    RECT rect;
    GetWindowRect(GetDlgItem(dialog, anchor.id), &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    placed_.push_back({anchor, rect});
  }
}

void WindowLayout::follow(HWND dialog) const {
  if (placed_.empty()) return;
  RECT area;
  GetClientRect(dialog, &area);
  // Never negative, so a client area below the first size, as when minimised, leaves the controls
  // at their first places.
  const LONG wider = std::max<LONG>(0, area.right - client_.cx);
  const LONG taller = std::max<LONG>(0, area.bottom - client_.cy);
  HDWP moves = BeginDeferWindowPos(static_cast<int>(placed_.size()));
  for (const Placed& placed : placed_) {
    const RECT& r = placed.rect;
    const LONG left = r.left + followed(placed.anchor.across, wider, false);
    const LONG top = r.top + followed(placed.anchor.down, taller, false);
    const LONG right = r.right + followed(placed.anchor.across, wider, true);
    const LONG bottom = r.bottom + followed(placed.anchor.down, taller, true);
    // A failed DeferWindowPos gives null and the batch is lost, so null is neither passed on nor
    // ended.
    if (moves != nullptr) {
      moves = DeferWindowPos(moves, GetDlgItem(dialog, placed.anchor.id), nullptr, left, top,
                             right - left, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (moves != nullptr) EndDeferWindowPos(moves);
  InvalidateRect(dialog, nullptr, TRUE);
}

void WindowLayout::limit(MINMAXINFO& limits) const {
  if (placed_.empty()) return;
  limits.ptMinTrackSize = {window_.cx, window_.cy};
}

void saveWindowSize(HWND dialog) {
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  if (!GetWindowPlacement(dialog, &place)) return;
  // The restored size, even while the window is maximised or minimised.
  const SIZE normal = sizeOf(place.rcNormalPosition);
  const KeptSize kept = {static_cast<DWORD>(normal.cx), static_cast<DWORD>(normal.cy),
                         place.showCmd == SW_SHOWMAXIMIZED ? 1u : 0u};
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, settingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, sizeValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(kept), sizeof kept);
  RegCloseKey(key);
}

int restoredShowCommand(HWND dialog, int showCommand) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return showCommand;
  }
  KeptSize kept{};
  DWORD type = 0;
  DWORD bytes = sizeof kept;
  const bool read = RegQueryValueExW(key, sizeValue, nullptr, &type, reinterpret_cast<BYTE*>(kept),
                                     &bytes) == ERROR_SUCCESS &&
                    type == REG_BINARY && bytes == sizeof kept;
  RegCloseKey(key);
  if (!read) return showCommand;
  // Centred where the dialog centred itself, within the screen's work area.
  RECT now, work;
  GetWindowRect(dialog, &now);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const SIZE size = {std::min<LONG>(static_cast<LONG>(kept[0]), work.right - work.left),
                     std::min<LONG>(static_cast<LONG>(kept[1]), work.bottom - work.top)};
  // Keeps the centre: a dialog from 400 to 1000 given a width of 800 starts at (1400 - 800) / 2 =
  // 300. The work area's left edge is the least it can be.
  const LONG left = std::max(work.left, (now.left + now.right - size.cx) / 2);
  const LONG top = std::max(work.top, (now.top + now.bottom - size.cy) / 2);
  SetWindowPos(dialog, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  // A start that asks for another state, such as minimised, keeps it over the stored maximised
  // flag.
  const bool normalStart = showCommand == SW_SHOWNORMAL || showCommand == SW_SHOWDEFAULT;
  return kept[2] == 1 && normalStart ? SW_SHOWMAXIMIZED : showCommand;
}

}  // namespace tamrivo::maker
