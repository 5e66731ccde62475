#pragma once
// The pack pipeline: from the files a user chose to a player written safely,
// with every check on the way. Each front end (the `pack` and `demo`
// commands, the maker) calls it and only shows what it gives: no step of
// packing lives in a front end.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/clip/clip_plan.h"
#include "tools/clip/fitted_animation.h"
#include "tools/foundation/byte_source.h"
#include "tools/foundation/problem.h"
#include "tools/rewrite/colour.h"
#include "tools/rewrite/player_rewrite.h"

namespace tamrivo::tool {

// What the user asked for. Empty paths are inputs not given.
struct PackSettings {
  std::filesystem::path animation;  // a GIF, WebP, PNG or clip
  std::filesystem::path wave;
  std::filesystem::path midi;
  std::filesystem::path out;               // empty: playerPathFor(animation)
  std::filesystem::path stub;              // empty: the built-in 32-bit stub
  std::optional<std::uint16_t> minDelay;   // hundredths of a second
  Colour background = rgb(255, 255, 255);  // behind what a browser leaves transparent
  bool dither = false;
  bool keepGif = false;      // pack the GIF as it is, however the player shows it
  ClipChoices clip = {};     // the size, rate, cut and sound made of a clip
  AnimationFit fitted = {};  // a GIF, WebP or APNG made smaller: --fit and --fps as given
};

// How a front end follows the work. Every member may be left empty.
struct PackHooks {
  ProgressReport progress;
  std::function<void(const std::string&)> warning;
  // Set from any thread to stop the work: the pipeline polls it between
  // steps and at every progress report, and a cancelled run leaves no file.
  const std::atomic<bool>* cancel = nullptr;
};

// The GIF as pack would pack it, kept or rewritten, with what pack reports
// of it.
struct PackedGif {
  Bytes gif;
  std::string report;  // empty when the GIF was kept without being judged (--keep-gif)
  std::vector<std::string> warnings;
  // A clip's own sound as the player's WAV, and what it is; empty for
  // another animation, or when --wav replaces it.
  Bytes wave;
  std::string soundReport;
};

// What a written player holds.
struct PackedPlayer {
  std::filesystem::path out;
  std::uint64_t stubSize = 0;
  std::vector<std::pair<std::string, std::uint64_t>> records;  // label and size, in order
  std::string gifReport;
  std::string soundReport;  // "sound: MP3 in WAV, ...", and what was left out; empty without
};

// The player's name when none is given: the GIF's, with .exe.
std::filesystem::path playerPathFor(const std::filesystem::path& gif);

// The player's file, when it may be written: it replaces no input, and only
// a regular file.
Outcome<std::filesystem::path> checkedOutput(const PackSettings& settings);

// What pack would write for settings.animation, without writing anything: the
// preview and summary of a front end.
Outcome<PackedGif> packedGif(const PackSettings& settings, const PackHooks& hooks = {});

// A sound or a tune checked alone, as packPlayer checks it, for a front end
// that checks each input when it is chosen: what the player will hold of it
// ("sound: PCM WAV, ..." or "tune: MIDI, ...", then its warnings, a line
// each), or why the player cannot have it.
Outcome<std::string> checkedSound(const std::filesystem::path& wave);
Outcome<std::string> checkedTune(const std::filesystem::path& midi);

// "GIF: kept as it is: ..." or "GIF: rewritten for the player: ...", with
// the canvas, frames, loops and length of a pass.
std::string rewriteReport(const PlayerRewrite& rewrite, std::size_t sizeBefore);
// "canvas WxH, N frames, loops forever, T s a pass as a browser shows it;
// M images for N frames: parts of frames that change; C colours (exact), B
// bytes before, A after".
std::string rewriteDetails(const PlayerRewrite& rewrite, std::size_t sizeBefore);

// Checks, rewrites (unless told to keep the GIF) and writes the player; the
// warnings go to the hook once the player is written under its temporary
// name, before the rename that a cancel still stops. Whatever a
// step or hook throws comes back as a problem, with no file left.
Outcome<PackedPlayer> packPlayer(const PackSettings& settings, const PackHooks& hooks = {});

// The same with `gif`, what packedGif gave for the same settings, in place
// of the GIF prepared again: a front end that has shown that GIF makes its
// player in the time of the write alone.
Outcome<PackedPlayer> packPreparedPlayer(const PackSettings& settings, const PackedGif& gif,
                                         const PackHooks& hooks = {});

// What goes into a player made from contents in memory.
struct PlayerContents {
  Bytes gif;   // kept as it is
  Bytes wave;  // empty: none, as for the tune
  Bytes midi;
};

// Writes a player of `contents` to `out` with `stub` (empty: the built-in
// one), through the same checks as packPlayer.
Outcome<PackedPlayer> packContents(const PlayerContents& contents, const std::filesystem::path& out,
                                   const std::filesystem::path& stub, const PackHooks& hooks = {});

// "the stub (N bytes), then GIF N bytes, ...".
std::string contentsLine(const PackedPlayer& player);
// "wrote OUT: " and the contents line.
std::string writtenLine(const PackedPlayer& player);

}  // namespace tamrivo::tool
