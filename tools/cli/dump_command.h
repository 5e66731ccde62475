#pragma once
// `tamrivo dump FILE [--frames DIR]`: the screen, colours and frames of a GIF,
// or of the GIF record of a player file, as the player itself reads them.
#include <filesystem>
#include <string>

#include "tools/cli/console.h"

namespace tamrivo::tool {

struct DumpOptions {
  std::filesystem::path file;
  std::filesystem::path framesDir;  // empty: no frame pictures
};

// Prints the summary and, with a frames folder, writes one PGM per frame that
// has pixels; warns when the player's reading of the GIF ends short. Returns
// exitSuccess, or exitRefused after one error line when the file cannot be
// read, the GIF is past the player's limits or a picture cannot be written.
int runDump(const DumpOptions& options, const Console& console);

}  // namespace tamrivo::tool
