#pragma once
// The common dialogs the maker asks with: Open for an input, Save As for
// the player, the colour dialog for the background.
#include <windows.h>

#include <array>
#include <filesystem>
#include <optional>

#include "maker/choices.h"

namespace tamrivo::maker {

std::optional<std::filesystem::path> askForInput(HWND owner, tool::InputKind kind);
// Starts at `proposed`, or where the dialog likes when its folder is too
// long for the dialog. Replacing a file is left to the caller to ask.
std::optional<std::filesystem::path> askForPlayerName(HWND owner,
                                                      const std::filesystem::path& proposed);
// `custom` holds the dialog's sixteen custom colours while the window lives.
std::optional<tool::Colour> askForColour(HWND owner, tool::Colour current,
                                         std::array<COLORREF, 16>& custom);

}  // namespace tamrivo::maker
