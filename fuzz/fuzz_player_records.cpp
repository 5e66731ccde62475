// Any bytes as a player file given to info: the player's lookups as the tool
// asks them, each record's checks, the stub's and the GIF's report.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/cli/console.h"
#include "tools/cli/info_command.h"

namespace {

// One scratch file per process, removed when the fuzzer exits.
struct ScratchFile {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("tamrivo-player-records-" + std::to_string(::getpid()));
  ~ScratchFile() { std::filesystem::remove(path); }
};

ScratchFile scratch;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(scratch.path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::ostringstream out, err;
  (void)tamrivo::tool::runInfo(scratch.path, {out, err});
  return 0;
}
