#pragma once
// The two pieces of work that the maker runs in the background, each a call
// of the pack pipeline: the GIF that pack would write, for the preview and
// the summary, and the player itself. They run on any thread and stop soon
// after `cancel` is set.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "maker/choices.h"
#include "tools/player_file/byte_source.h"

namespace tamrivo::maker {

struct PreviewOutcome {
  tool::Bytes gif;      // what the player would play; empty on a problem
  std::string summary;  // pack's report and warnings, a line each
  std::string problem;  // as the tool's error: line says it
};

PreviewOutcome preparePreview(const Choices& choices, const std::atomic<bool>& cancel);

struct MakeOutcome {
  bool cancelled = false;
  std::string problem;
  std::filesystem::path out;
  std::uint64_t size = 0;  // of the written player
  std::string summary;     // what pack prints of it: the written line, warnings, the GIF's report
};

// Progress as thousandths of the current stage.
using Permille = std::function<void(int)>;

MakeOutcome makePlayer(const Choices& choices, const std::filesystem::path& out,
                       const std::atomic<bool>& cancel, const Permille& progress = {});

}  // namespace tamrivo::maker
