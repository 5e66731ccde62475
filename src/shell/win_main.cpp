#include "platform/win32.h"
#include "shell/player_main.h"

namespace {

// What WinMain would get as its show command.
int startupShowCommand() {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
}

}  // namespace

// The process starts here, without the C runtime's start-up, which would be
// most of the file: the player has no static constructors and calls no C
// library function but the few in c_memory.cpp.
extern "C" [[noreturn]] void playerEntry() {
  const int exitCode = tamrivo::runPlayer(GetModuleHandleW(nullptr), startupShowCommand());
  ExitProcess(static_cast<UINT>(exitCode));
}
