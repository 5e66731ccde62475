#pragma once
// `tamrivo dump FILE [--frames DIR]`: the screen, colours and frames of a GIF,
// or of the GIF record of a player file, as the player itself reads them.
#include <filesystem>
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace tamrivo::tool {

struct DumpOptions {
  std::filesystem::path file;
  std::filesystem::path framesDir;  // empty: no frame pictures
};

// Prints the summary to `out` and, with a frames folder, writes one PGM per
// frame that has pixels. Returns 0 when the file was read and parsed, or 1
// after a one-line message on `err` when it cannot be read or a picture
// cannot be written.
int runDump(const DumpOptions& options, std::ostream& out, std::ostream& err);

// Adds `dump` to `app`; when it runs, its result goes to `exitCode`.
void addDumpCommand(CLI::App& app, int& exitCode);

}  // namespace tamrivo::tool
