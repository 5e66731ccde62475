// The maker's entry point: the files it is started with (dropped on its
// icon, or "Open with") go to its inputs; `--stub FILE` packs with another
// stub, as pack's --stub does.
#include <windows.h>
// These need the types of windows.h first.
#include <commctrl.h>
#include <shellapi.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "maker/win/maker_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::filesystem::path> files;
  std::filesystem::path stub;
  for (int i = 1; arguments != nullptr && i < count; ++i) {
    if (std::wstring_view(arguments[i]) == L"--stub" && i + 1 < count) {
      stub = arguments[++i];
    } else {
      files.emplace_back(arguments[i]);
    }
  }
  if (arguments != nullptr) LocalFree(arguments);

  const HWND window = tamrivo::maker::openMakerWindow(instance, files, stub, showCommand);
  if (window == nullptr) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (tamrivo::maker::takeEscape(window, message) || IsDialogMessageW(window, &message)) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
