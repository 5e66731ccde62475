#pragma once
// Windows, the message queue, painting, dialogs and the module: the part of
// the window manager that the player uses.
#include <functional>

#include "standin/types.h"

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using MMRESULT = UINT;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr UINT WM_PALETTECHANGED = 0x0311;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
inline constexpr int WHITE_BRUSH = 0;
#define IDC_ARROW MAKEINTRESOURCEA(32512)

ATOM RegisterClassA(const WNDCLASSA* windowClass);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
BOOL ShowWindow(HWND window, int showCommand);
BOOL UpdateWindow(HWND window);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
void PostQuitMessage(int exitCode);

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc,
                        LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);

HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HGDIOBJ GetStockObject(int object);

// As Windows does since Vista: a path that does not fit is cut to size - 1
// characters and the NUL, and the result is `size`.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

namespace standin {

// The handles that the stand-in hands out, for tests to recognise.
inline const HICON loadedIcon = reinterpret_cast<HICON>(std::uintptr_t{0x1C0});
inline const HCURSOR loadedCursor = reinterpret_cast<HCURSOR>(std::uintptr_t{0xC50});
inline const HGDIOBJ whiteBrush = reinterpret_cast<HGDIOBJ>(std::uintptr_t{0xB0});
inline const HDC paintDc = reinterpret_cast<HDC>(std::uintptr_t{0xDC0});
inline const HDC windowDc = reinterpret_cast<HDC>(std::uintptr_t{0xDC1});

// What DefWindowProcA answers (0 for WM_CLOSE), so that a test sees it
// passed on.
inline constexpr LRESULT defWindowProcResult = 0xDEF;

// What GetModuleFileNameW reports, in UTF-8.
void setModuleFileName(const char* path);

// Puts a message at the end of the queue, as PostMessageA does.
void postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Stands for the user: runs whenever GetMessageA finds the queue empty and no
// quit pending. When the queue is still empty afterwards, GetMessageA ends
// the loop with a WM_QUIT whose exit code is `emptyQueueExitCode`.
void setIdleAction(std::function<void()> action);
inline constexpr int emptyQueueExitCode = 0x7E57;

// The most recently created window and the open dialog; null when none.
HWND createdWindow();
HWND openDialog();

}  // namespace standin
