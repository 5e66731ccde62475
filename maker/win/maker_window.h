#pragma once
// The maker's main window: a dialog with the three inputs, the options, the
// preview with its summary, and the making of the player on a worker thread.
#include <windows.h>

#include <filesystem>
#include <vector>

namespace tamrivo::maker {

// Opens the window with `files` placed in the inputs by their content and
// the player made with `stub` (empty: the built-in one). Null when it could
// not be made.
// Escape in any of the window's controls cancels a running make and does
// nothing else: a multi-line edit box would take it to close the window.
// True when `message` was such a key, which the message loop then drops.
bool takeEscape(HWND window, const MSG& message);

HWND openMakerWindow(HINSTANCE instance, const std::vector<std::filesystem::path>& files,
                     const std::filesystem::path& stub, int showCommand);

}  // namespace tamrivo::maker
