/*
 * Runs the player's window: messages arrive at one procedure, which passes the pieces of the
 * process player to small handlers. Creation takes the first animation step and starts the tune;
 * from then on each WM_TIMER steps the core, which invalidates the changed area, and WM_PAINT
 * copies the canvas to the screen. The animation and its palette must be loaded before the window
 * is created, since WM_CREATE already uses them.
 */
#include "window/main_window.h"

#include "window/draw_bitmap.h"
#include "window/player.h"
#include "window/resource_ids.h"
#include "window/scrolling.h"

namespace tamrivo {

namespace {

// WM_CREATE arrives inside CreateWindowExA, so frame 0 is on the canvas and its timer armed before
// the window is first shown.
LRESULT onCreate(Player& player, HWND window) {
  stepFrame(player.frameTimer, player.core, player.sounds, window);
  startMidi(player.midi, player.sounds, window);
  return 0;
}

// The teardown after the message loop repeats these stops; the cleared device and timer ids make
// it skip what is already closed.
LRESULT onDestroy(Player& player) {
  stopSounds(player.midi, player.sounds);
  cancelFrameTimer(player.frameTimer);
  PostQuitMessage(0);
  return 0;
}

// Windows may end the process once this returns, before the teardown runs.
LRESULT onEndSession(Player& player, WPARAM sessionEnds) {
  // FALSE means that the session goes on after all, so the sounds and their files are kept.
  if (sessionEnds == FALSE) return 0;
  // Stopped first, because a file that is still being played could not be deleted.
  stopSounds(player.midi, player.sounds);
  removeTempFiles(player.sounds);
  return 0;
}

LRESULT onSize(const Player& player, HWND window) {
  updateScrollRanges(window, player.core.animation.screenWidth, player.core.animation.screenHeight);
  return 0;
}

LRESULT onCommand(const Player& player, HWND window, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDM_EXIT:
      // Ends the message loop without destroying the window, so stopping the sounds and the timer
      // is left to the teardown.
      PostQuitMessage(0);
      return 0;
    case IDM_ABOUT:
      DialogBoxParamA(player.appInstance, MAKEINTRESOURCEA(IDD_ABOUT), window, aboutDialogProc, 0);
      return 0;
    default:
      return DefWindowProcA(window, WM_COMMAND, wParam, lParam);
  }
}

// The message is posted by frameTimerCallback from the timer's thread, so the core is stepped on
// the window's own thread and needs no lock.
LRESULT onTimer(Player& player, HWND window) {
  stepFrame(player.frameTimer, player.core, player.sounds, window);
  return 0;
}

LRESULT onScroll(HWND window, int bar, WPARAM wParam) {
  // The low word is the scroll code; the high word holds the thumb position, which is used for
  // SB_THUMBPOSITION alone.
  applyScrollCommand(window, bar, LOWORD(wParam), HIWORD(wParam));
  return 0;
}

// Selects and realises the palette in a window DC, then selects the previous
// one back, in the background or not; returns what RealizePalette returned.
UINT realizeAnimationPalette(const Player& player, HWND window, BOOL restoreInBackground) {
  const HDC dc = GetDC(window);
  const HPALETTE previous = SelectPalette(dc, player.animationPalette, FALSE);
  const UINT realized = RealizePalette(dc);
  SelectPalette(dc, previous, restoreInBackground);
  ReleaseDC(window, dc);
  return realized;
}

LRESULT onQueryNewPalette(const Player& player, HWND window) {
  return static_cast<LRESULT>(realizeAnimationPalette(player, window, TRUE));
}

LRESULT onPaletteChanged(const Player& player, HWND window) {
  realizeAnimationPalette(player, window, FALSE);
  return 0;
}

// The tune has played to its end: open and play it again from the start.
LRESULT onMciNotify(Player& player, HWND window, WPARAM wParam) {
  // Closing or replacing a play can also send a notice, with another code; restarting on those
  // would bring back a tune that was just stopped.
  if (wParam == MCI_NOTIFY_SUCCESSFUL) {
    // Closing clears the device id, which makes startMidi open the file again and so play from its
    // beginning.
    stopMidi(player.midi);
    startMidi(player.midi, player.sounds, window);
  }
  return 0;
}

}  // namespace

ATOM registerMainWindowClass(HINSTANCE instance, HINSTANCE iconModule) {
  const WNDCLASSA windowClass = {
      .style = 0,
      .lpfnWndProc = mainWindowProc,
      .cbClsExtra = 0,
      .cbWndExtra = 0,
      .hInstance = instance,
      .hIcon = LoadIconA(iconModule, APP_ICON_NAME),
      .hCursor = LoadCursorA(nullptr, IDC_ARROW),
      .hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)),
      .lpszMenuName = MAKEINTRESOURCEA(IDR_MAIN_MENU),
      .lpszClassName = mainWindowClassName,
  };
  return RegisterClassA(&windowClass);
}

int createMainWindow(HINSTANCE instance, int showCommand, const Animation& animation) {
  const int frameWidth = GetSystemMetrics(SM_CXFRAME);
  const int frameHeight = GetSystemMetrics(SM_CYFRAME);
  const int captionHeight = GetSystemMetrics(SM_CYCAPTION);
  const int menuHeight = GetSystemMetrics(SM_CYMENU);
  // The reverse of this sum is in scrolling.cpp, and the two must agree. With a 4-pixel frame and
  // a caption and menu of 20 each, a 200 × 100 picture gets a 208 × 148 window.
  const HWND window =
      CreateWindowExA(0, mainWindowClassName, mainWindowTitle, mainWindowStyle, CW_USEDEFAULT,
                      CW_USEDEFAULT, animation.screenWidth + 2 * frameWidth,
                      animation.screenHeight + 2 * frameHeight + captionHeight + menuHeight,
                      nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 0;
  ShowWindow(window, showCommand);
  // Paints at once, before the message loop has started.
  UpdateWindow(window);
  return 1;
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Player& player = processPlayer;
  switch (message) {
    case WM_CREATE:
      return onCreate(player, window);
    case WM_DESTROY:
      return onDestroy(player);
    case WM_ENDSESSION:
      return onEndSession(player, wParam);
    case WM_SIZE:
      return onSize(player, window);
    case WM_PAINT:
      paintMainWindow(window, player.core.canvas, player.animationPalette);
      return 0;
    case WM_COMMAND:
      return onCommand(player, window, wParam, lParam);
    case WM_TIMER:
      return onTimer(player, window);
    case WM_HSCROLL:
      return onScroll(window, SB_HORZ, wParam);
    case WM_VSCROLL:
      return onScroll(window, SB_VERT, wParam);
    case WM_QUERYNEWPALETTE:
      return onQueryNewPalette(player, window);
    case WM_PALETTECHANGED:
      return onPaletteChanged(player, window);
    case MM_MCINOTIFY:
      return onMciNotify(player, window, wParam);
    default:
      // WM_CLOSE ends up here: the default handling destroys the window, which brings WM_DESTROY
      // and with it the quit message.
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// The whole canvas at minus the scroll positions, through the animation's
// palette; the system clips it to what needs repainting.
void paintMainWindow(HWND window, const IndexedBitmap& canvas, HPALETTE animationPalette) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  // Needed before drawing, since the bitmap's colours are looked up in the palette selected into
  // the DC.
  const HPALETTE previous = SelectPalette(dc, animationPalette, FALSE);
  const int horizontal = GetScrollPos(window, SB_HORZ);
  const int vertical = GetScrollPos(window, SB_VERT);
  // Scrolled to 30 across and 10 down, the canvas is drawn at (-30, -10), which puts its pixel
  // (30, 10) in the window's top-left corner.
  drawBitmap(canvas, dc, -horizontal, -vertical, canvas.width, canvas.height);
  SelectPalette(dc, previous, FALSE);
  EndPaint(window, &paint);
}

}  // namespace tamrivo
