#pragma once
// tamrivo extract: the payloads that the player would find, written to files.
#include <filesystem>

#include "tools/cli/console.h"

namespace tamrivo::tool {

// Writes DIR/animation.gif, DIR/sound.wav and DIR/tune.mid for the records
// found; exit code 1 when there is none. Files already there are refused
// unless `force`, which also removes those of absent payloads.
int runExtract(const std::filesystem::path& file, const std::filesystem::path& directory,
               const Console& console, bool force = false);

}  // namespace tamrivo::tool
