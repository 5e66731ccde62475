#pragma once
// The player's one window: its class, creation, window procedure and paint,
// and the About box. The procedure serves the process player (window/player.h).
#include "platform/win32.h"
#include "window/player.h"

namespace tamrivo {

inline constexpr char mainWindowClassName[] = "TamrivoMainWin";
inline constexpr char mainWindowTitle[] = "Quenlor Animation Player";
inline constexpr DWORD mainWindowStyle = WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL;

// The class atom, 0 when the class cannot be registered. The icon is the
// resource of `iconModule`.
ATOM registerMainWindowClass(HINSTANCE instance, HINSTANCE iconModule);
// Creates the window with its inner area the size of the picture, then shows
// it with `showCommand`; 1 when it exists, 0 when it cannot be created.
int createMainWindow(HINSTANCE instance, int showCommand, const Animation& animation);

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void paintMainWindow(HWND window, const IndexedBitmap& canvas, HPALETTE animationPalette);

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tamrivo
