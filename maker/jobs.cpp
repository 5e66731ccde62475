/*
 * Runs the maker's work through pack's own functions and turns the results into text for the
 * window. A preview yields a prepared GIF together with the choices it was made from; makePlayer
 * reuses it while those choices still fit and otherwise packs from the files. Both take a cancel
 * flag that the caller may set meanwhile, and both report running out of memory as a problem
 * instead of throwing.
 */
#include "maker/jobs.h"

#include <algorithm>
#include <new>
#include <span>
#include <system_error>
#include <vector>

#include "tools/foundation/grouped_number.h"
#include "tools/gif/gif_summary.h"

namespace tamrivo::maker {

namespace {

namespace fs = std::filesystem;

std::string warningLines(const std::vector<std::string>& warnings) {
  std::string lines;
  for (const std::string& warning : warnings) lines += "warning: " + warning + "\n";
  return lines;
}

std::string lineOf(const std::string& text) { return text.empty() ? "" : text + "\n"; }

// What pack leaves unsaid of a GIF kept unjudged: its frames and how long a
// pass through them lasts in the player.
std::string keptReport(std::span<const std::uint8_t> gif) {
  const tool::GifSummary summary = tool::summarizeGif(gif);
  // Rounded to the nearest tenth: 1250 ms gives 13 tenths, shown as 1.3 s.
  const std::int64_t tenths = (summary.loopMilliseconds + 50) / 100;
  return "GIF: kept as it is: " + tool::grouped(static_cast<std::uint64_t>(summary.frameCount)) +
         " frames of " + std::to_string(summary.screenWidth) + " × " +
         std::to_string(summary.screenHeight) + ", " + std::to_string(tenths / 10) + "." +
         std::to_string(tenths % 10) + " s a pass";
}

// The settings with every file named as Windows opens it at any length.
Choices withLongNames(Choices choices) {
  for (fs::path* file :
       {&choices.animation, &choices.wave, &choices.midi, &choices.out, &choices.stub}) {
    *file = withLongNamePrefix(*file);
  }
  return choices;
}

// Whether `prepared` is the GIF that `choices` ask for: every choice that
// changes the GIF is the same.
bool preparedFor(const PreparedGif& prepared, const Choices& choices) {
  // The sound, the tune and the output path are left out, so changing them keeps the preview
  // usable.
  const Choices& was = prepared.choices;
  return was.animation == choices.animation && was.background == choices.background &&
         was.dither == choices.dither && was.keepGif == choices.keepGif &&
         was.minDelay == choices.minDelay;
}

// Widens character by character where paths use wide characters, which holds for ASCII only.
std::basic_string<fs::path::value_type> nativeText(std::string_view ascii) {
  return {ascii.begin(), ascii.end()};
}

}  // namespace

InputCheck checkInput(const Choices& choices, tool::InputKind kind) {
  Choices chosen = choices;
  const fs::path& file = tool::inputOf(chosen, kind);
  // The animation is judged by preparePreview, so here it passes unread, as an empty input does.
  if (file.empty() || kind == tool::InputKind::animation) return {};
  const fs::path named = withLongNamePrefix(file);
  const tool::Outcome<std::string> checked =
      kind == tool::InputKind::sound ? tool::checkedSound(named) : tool::checkedTune(named);
  if (!checked) return {"", file.filename().string() + ": " + checked.problem().text};
  return {*checked, ""};
}

PreviewOutcome preparePreview(const Choices& choices, const std::atomic<bool>& cancel) {
  PreviewOutcome outcome;
  tool::PackHooks hooks;
  hooks.cancel = &cancel;
  try {
    tool::Outcome<tool::PackedGif> packed = tool::packedGif(withLongNames(choices), hooks);
    if (!packed) {
      outcome.problem = packed.problem().text;
      return outcome;
    }
    // Built before the move below, which takes the packed GIF's contents.
    outcome.summary = lineOf(packed->report.empty() ? keptReport(packed->gif) : packed->report) +
                      warningLines(packed->warnings);
    // Keeps the choices as given, without long-name prefixes, since preparedFor later compares
    // them with choices given the same way.
    outcome.prepared =
        std::make_shared<const PreparedGif>(PreparedGif{choices, std::move(*packed)});
  } catch (const std::bad_alloc&) {
    outcome.problem = "not enough memory for the preview";
  }
  return outcome;
}

MakeOutcome makePlayer(const Choices& choices, const fs::path& out, const std::atomic<bool>& cancel,
                       const Permille& progress, const PreparedGif* prepared) {
  MakeOutcome outcome;
  std::vector<std::string> warnings;
  tool::PackHooks hooks;
  hooks.cancel = &cancel;
  hooks.warning = [&warnings](const std::string& warning) { warnings.push_back(warning); };
  if (progress) {
    hooks.progress = [&progress](const char* stage, int done, int total) {
      progress(overallPermille(stage, done, total));
    };
  }
  Choices settings = withLongNames(choices);
  // The output comes from the argument, whatever the choices name.
  settings.out = withLongNamePrefix(out);
  try {
    tool::Outcome<tool::PackedPlayer> player =
        prepared != nullptr && preparedFor(*prepared, choices)
            ? tool::packPreparedPlayer(settings, prepared->packed, hooks)
            : tool::packPlayer(settings, hooks);
    if (!player) {
      // A failure with the flag set counts as cancelled and carries no problem text.
      outcome.cancelled = cancel.load();
      if (!outcome.cancelled) outcome.problem = player.problem().text;
      return outcome;
    }
    outcome.out = out;
    std::error_code error;
    // The player is already written, so an unreadable size only leaves the byte count out of the
    // summary.
    const std::uintmax_t size = fs::file_size(player->out, error);
    outcome.summary = "The player is written: " + out.string() +
                      (error ? "" : ", " + tool::grouped(size) + " bytes") + ".\nIt holds " +
                      tool::contentsLine(*player) + ".\n" + warningLines(warnings) +
                      lineOf(player->gifReport) + lineOf(player->soundReport);
  } catch (const std::bad_alloc&) {
    outcome.problem = "not enough memory to make the player";
  }
  return outcome;
}

// Reading fills the first half and writing the second, while any other stage spans the whole
// range. At 3 of 4, within is 375: reading gives 375, writing 875, another stage 750. A done
// beyond total is held at total, and 500LL keeps the product from overflowing an int.
int overallPermille(std::string_view stage, int done, int total) {
  if (total <= 0) return 0;
  const int within = static_cast<int>(500LL * std::min(done, total) / total);
  if (stage == "reading") return within;
  if (stage == "writing") return 500 + within;
  return 2 * within;
}

// Short paths and those already prefixed come back unchanged. A long C:\dir\file becomes
// \\?\C:\dir\file, and \\server\share becomes \\?\UNC\server\share.
fs::path withLongNamePrefix(const fs::path& path) {
  constexpr std::size_t shortest = 248;
  const std::basic_string_view<fs::path::value_type> given = path.native();
  if (given.size() < shortest || given.starts_with(nativeText("\\\\?\\"))) return path;
  std::basic_string<fs::path::value_type> name(given);
  // Windows doesn't turn slashes into backslashes behind this prefix, so it is done here.
  std::replace(name.begin(), name.end(), fs::path::value_type{'/'}, fs::path::value_type{'\\'});
  if (name.starts_with(nativeText("\\\\"))) return nativeText("\\\\?\\UNC\\") + name.substr(2);
  // The indexes are in range, since the name has at least 248 characters by now. A relative path
  // matches neither form and is returned as given, with its own slashes.
  if (name[1] == ':' && name[2] == '\\') return nativeText("\\\\?\\") + name;
  return path;
}

}  // namespace tamrivo::maker
