/*
 * Simulates a single-threaded window manager whose whole state is one WindowManager object.
 * Creating a window or dialog maps a new handle to its procedure, and deliver() looks the
 * procedure up there for each message sent through it. GetMessageA and the dialog loop both draw
 * from nextMessage(), which turns to the test's idle action when nothing is waiting and ends the
 * loop if that brings nothing. Procedures run inside the API calls, so they can call back into
 * this code and change the state while an outer call is still active.
 */
#include "standin/windowing.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "standin/recorder.h"
#include "standin/scrolling.h"

namespace standin {
namespace {

using Procedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// The manager has one slot for this, so a dialog must return before another one opens.
struct OpenDialog {
  HWND handle = nullptr;
  bool ended = false;
  INT_PTR result = 0;
};

struct WindowManager {
  std::map<std::string, WNDCLASSA> classes;
  std::map<HWND, Procedure> procedures;  // windows and dialogs alike
  std::set<HWND> shown;
  std::uintptr_t nextHandle = 0x1000;
  HWND lastCreated = nullptr;
  OpenDialog dialog;
  std::deque<MSG> queue;
  bool quitPending = false;
  int quitCode = 0;
  std::function<void()> idleAction;
  std::string moduleFileName;
};

WindowManager manager;

// Handles start again at 0x1000, so a handle kept from before a reset may later name a different
// window.
void reset() { manager = WindowManager{}; }
const bool registered = onReset(&reset);

HWND newHandle() { return reinterpret_cast<HWND>(manager.nextHandle++); }

// A null, unknown or destroyed window has no procedure here, so its messages are dropped with the
// answer 0.
LRESULT deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto found = manager.procedures.find(window);
  return found == manager.procedures.end() ? 0 : found->second(window, message, wParam, lParam);
}

// A resource name as Windows reads it: a number when its upper bits are 0,
// written here in the "#number" form that Windows also accepts.
std::string resourceName(LPCSTR name) {
  // The number 101 becomes "#101". A null name counts as 0 and gives "#0", so no string is built
  // from a null pointer.
  const auto value = reinterpret_cast<std::uintptr_t>(name);
  return value >> 16 == 0 ? "#" + std::to_string(value) : std::string(name);
}

bool takeQueued(MSG& message) {
  if (manager.queue.empty()) return false;
  message = manager.queue.front();
  manager.queue.pop_front();
  return true;
}

// Returns FALSE so that callers can hand the result straight on as the end of a message loop; the
// exit code travels in wParam.
BOOL quitMessage(MSG& message, int exitCode) {
  message = MSG{};
  message.message = WM_QUIT;
  message.wParam = static_cast<WPARAM>(exitCode);
  return FALSE;
}

// Posted messages first, then a pending quit, then whatever the user does.
BOOL nextMessage(MSG& message) {
  // At most two passes, with the idle action run once between them. If it posts a message or a
  // quit, the second pass picks that up; if it does nothing, the second pass ends the loop instead
  // of waiting forever.
  for (bool userActed = false;; userActed = true) {
    if (takeQueued(message)) return TRUE;
    if (manager.quitPending) {
      // Cleared so that one quit request ends one loop only.
      manager.quitPending = false;
      return quitMessage(message, manager.quitCode);
    }
    if (userActed || !manager.idleAction) return quitMessage(message, emptyQueueExitCode);
    manager.idleAction();
  }
}

void destroyWindow(HWND window) {
  // Must come before the erase, or the window would not get its WM_DESTROY.
  deliver(window, WM_DESTROY, 0, 0);
  manager.procedures.erase(window);
}

}  // namespace

void setModuleFileName(const char* path) { manager.moduleFileName = path; }

void postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  manager.queue.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
}

void setIdleAction(std::function<void()> action) { manager.idleAction = std::move(action); }

HWND createdWindow() { return manager.lastCreated; }
HWND openDialog() { return manager.dialog.handle; }

}  // namespace standin

using standin::manager;

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  standin::record("RegisterClassA", windowClass->style, windowClass->lpfnWndProc,
                  windowClass->cbClsExtra, windowClass->cbWndExtra, windowClass->hInstance,
                  windowClass->hIcon, windowClass->hCursor, windowClass->hbrBackground,
                  standin::resourceName(windowClass->lpszMenuName).c_str(),
                  windowClass->lpszClassName);
  if (standin::shouldFail("RegisterClassA")) return 0;
  // The entry is a shallow copy: the map key owns its text, but the strings that the structure
  // points to still belong to the caller. The first class gives 0xC001, and a second name gives
  // 0xC002.
  manager.classes[windowClass->lpszClassName] = *windowClass;
  return static_cast<ATOM>(0xC000 + manager.classes.size());
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  standin::record("CreateWindowExA", exStyle, className, windowName, style, x, y, width, height,
                  parent, menu, instance, param);
  const auto found = manager.classes.find(className);
  // An unregistered class fails just like a requested failure, and neither uses up a handle.
  if (standin::shouldFail("CreateWindowExA") || found == manager.classes.end()) return nullptr;
  const HWND window = standin::newHandle();
  // The procedure, createdWindow() and the rectangle are all set before WM_CREATE, because the
  // procedure may already use them while handling it.
  manager.procedures[window] = found->second.lpfnWndProc;
  manager.lastCreated = window;
  // At x 10, y 20 and size 300 by 200 the rectangle is {10, 20, 310, 220}; with a default x it is
  // {0, 0, 300, 200}.
  const int left = x == CW_USEDEFAULT ? 0 : x;
  const int top = x == CW_USEDEFAULT ? 0 : y;  // y is ignored with a default x
  standin::setWindowRect(window, RECT{left, top, left + width, top + height});
  // Windows passes a CREATESTRUCT here; the player does not read it.
  standin::deliver(window, WM_CREATE, 0, 0);
  return window;
}

BOOL ShowWindow(HWND window, int showCommand) {
  standin::record("ShowWindow", window, showCommand);
  // insert() reports true only for a handle not yet in the set, so WM_SIZE is sent once per
  // window. The show command is logged but has no effect.
  const bool firstShowing = manager.shown.insert(window).second;
  // The first showing sizes the window; the player reads the size from the
  // window rectangle, not from lParam.
  if (firstShowing) standin::deliver(window, WM_SIZE, 0, 0);
  return firstShowing ? FALSE : TRUE;  // whether it was visible before
}

BOOL UpdateWindow(HWND window) {
  standin::record("UpdateWindow", window);
  return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  standin::record("DefWindowProcA", window, message, wParam, lParam);
  if (message != WM_CLOSE) return standin::defWindowProcResult;
  // Sends WM_DESTROY from inside this call, so the window's procedure is entered again before
  // WM_CLOSE has been answered.
  standin::destroyWindow(window);
  return 0;
}

BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
  standin::record("GetMessageA", message, window, filterMin, filterMax);
  if (standin::shouldFail("GetMessageA")) {
    *message = MSG{};
    // Nonzero, so a loop that tests only for 0 carries on. The cleared message has a null window,
    // and dispatching it does nothing.
    return -1;
  }
  return standin::nextMessage(*message);
}

BOOL TranslateMessage(const MSG* message) {
  standin::record("TranslateMessage", message);
  return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
  standin::record("DispatchMessageA", message);
  return standin::deliver(message->hwnd, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) {
  standin::record("PostQuitMessage", exitCode);
  // Kept as a flag instead of a queue entry, so messages already posted still come out first. A
  // second request before the quit is taken replaces the exit code.
  manager.quitPending = true;
  manager.quitCode = exitCode;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  standin::record("BeginPaint", window, paint);
  *paint = PAINTSTRUCT{};
  paint->hdc = standin::paintDc;
  return standin::paintDc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  standin::record("EndPaint", window, paint);
  return TRUE;
}

HDC GetDC(HWND window) {
  standin::record("GetDC", window);
  return standin::windowDc;
}

int ReleaseDC(HWND window, HDC dc) {
  standin::record("ReleaseDC", window, dc);
  return 1;
}

// A modal loop like Windows': the dialog gets WM_INITDIALOG, then every
// message of the thread is dispatched until EndDialog. A quit request ends
// the dialog and is posted again for the caller's loop.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc,
                        LPARAM initParam) {
  standin::record("DialogBoxParamA", instance, standin::resourceName(templateName).c_str(), parent,
                  dialogProc, initParam);
  if (standin::shouldFail("DialogBoxParamA")) return -1;
  const HWND dialog = standin::newHandle();
  // Set before WM_INITDIALOG so that EndDialog already works from that message; the loop below is
  // then skipped.
  manager.dialog = standin::OpenDialog{dialog, false, 0};
  manager.procedures[dialog] = dialogProc;
  dialogProc(dialog, WM_INITDIALOG, 0, initParam);
  MSG message;
  while (!manager.dialog.ended) {
    if (!standin::nextMessage(message)) {
      // Also covers the quit made up for an empty queue, so the caller's loop ends with the same
      // exit code. Without an EndDialog call the result stays 0.
      manager.quitPending = true;
      manager.quitCode = static_cast<int>(message.wParam);
      break;
    }
    // Messages for other windows are delivered here too, so the main window keeps working while
    // the dialog is open.
    standin::deliver(message.hwnd, message.message, message.wParam, message.lParam);
  }
  manager.procedures.erase(dialog);
  // Read before the slot is cleared, which makes openDialog() null again.
  const INT_PTR result = manager.dialog.result;
  manager.dialog = standin::OpenDialog{};
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  standin::record("EndDialog", dialog, result);
  if (dialog != manager.dialog.handle) return FALSE;
  // Only sets a mark: the loop in DialogBoxParamA stops once the procedure that is running
  // returns.
  manager.dialog.ended = true;
  manager.dialog.result = result;
  return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  standin::record("LoadIconA", instance, standin::resourceName(name).c_str());
  return standin::loadedIcon;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  standin::record("LoadCursorA", instance, standin::resourceName(name).c_str());
  return standin::loadedCursor;
}

HGDIOBJ GetStockObject(int object) {
  standin::record("GetStockObject", object);
  // Any other stock object gives null.
  return object == WHITE_BRUSH ? standin::whiteBrush : nullptr;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  // The buffer is recorded by its address: it is written, not read.
  standin::record("GetModuleFileNameW", module, static_cast<const void*>(fileName), size);
  // Without this, size - 1 would wrap around to a huge count and the NUL would be written outside
  // an empty buffer.
  if (size == 0) return 0;
  const tamrivo::platform::WideText path =
      tamrivo::platform::widened(manager.moduleFileName.c_str());
  // Leaves room for the NUL. A path of 10 characters fits a size of 11 and returns 10; with a size
  // of 10, 9 characters are copied and the result is 10, which equals the size and so signals the
  // cut.
  const auto length = std::min<std::size_t>(path.size(), size - 1);
  std::wmemcpy(fileName, path.c_str(), length);
  fileName[length] = L'\0';
  return length < path.size() ? size : static_cast<DWORD>(length);
}

// Keeps no count of its own; whether begin and end calls pair up can be seen only in the log.
MMRESULT timeBeginPeriod(UINT period) {
  standin::record("timeBeginPeriod", period);
  return 0;
}

MMRESULT timeEndPeriod(UINT period) {
  standin::record("timeEndPeriod", period);
  return 0;
}
