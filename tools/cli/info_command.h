#pragma once
// tamrivo info: what a player (or a bare GIF) holds, as the player sees it.
#include <filesystem>

#include "tools/cli/console.h"

namespace tamrivo::tool {

// Exit code 0 when the player would show a window, 1 when it would quit at once.
int runInfo(const std::filesystem::path& file, const Console& console);

}  // namespace tamrivo::tool
