#pragma once
// tamrivo pack: a player made of the stub and a GIF, with an optional WAV
// sound and MIDI tune.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "tools/cli/console.h"
#include "tools/player_file/tool_files.h"

namespace tamrivo::tool {

// What goes into a player: the GIF in memory, the sounds wherever they are.
struct PlayerContents {
  Bytes gif;
  std::optional<ByteSource> wave;
  std::optional<ByteSource> midi;
  std::span<const std::uint8_t> stub;
  // The GIF as the user gave it: checked with the player's own parser, with
  // warnings of what the player shows otherwise than a browser. Off for a GIF
  // that the rewrite has judged, which needs neither, so that no parse holds
  // every decoded frame at once.
  bool gifAsGiven = true;
};

// Checks the contents, writes the player to `out` safely and reports; the
// exit code. Shared by pack and demo.
int packPlayer(PlayerContents contents, const std::filesystem::path& out, const Console& console);

struct PackOptions {
  std::filesystem::path gif;
  std::filesystem::path wave;  // empty when not given, as are the others
  std::filesystem::path midi;
  std::filesystem::path out;
  std::filesystem::path stub;
  std::optional<std::uint16_t> minDelay;  // hundredths of a second, as a browser shows them
  std::string background = "#ffffff";     // behind what stays transparent
  bool dither = false;
  bool keepGif = false;  // pack the GIF as it is, however the player shows it
};

int runPack(const PackOptions& options, const Console& console);

}  // namespace tamrivo::tool
