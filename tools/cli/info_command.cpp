#include "tools/cli/info_command.h"

#include <iomanip>
#include <string_view>

#include "tools/convert/player_rewrite.h"
#include "tools/gif/frame_budget.h"
#include "tools/gif/gif_blocks.h"
#include "tools/gif/gif_summary.h"
#include "tools/player_file/payload_checks.h"
#include "tools/player_file/player_lookup.h"
#include "tools/sound/wave_file.h"

namespace tamrivo::tool {

namespace fs = std::filesystem;

namespace {

// Whether the player shows the GIF as a browser does, and if not, why.
void reportFit(std::span<const std::uint8_t> gif, const Console& console) {
  const PlayerFit fit = assessForPlayer(gif, {});
  if (!fit.problem.empty()) return;
  if (fit.showsAsBrowser) {
    console.out << "GIF: the player shows it as a browser does\n";
  } else {
    console.out << "GIF: the player shows it otherwise than a browser, and pack rewrites such a "
                   "GIF so that it does not:\n";
    for (const std::string& difference : fit.differences) console.out << "  " << difference << '\n';
  }
  for (const std::string& warning : fit.warnings) console.warning(warning);
}

// Prints the GIF's summary and how the player shows it; the exit code.
int reportGif(std::span<const std::uint8_t> gif, const Console& console) {
  // Checked before the summary's parse, which would allocate up to the budget.
  if (std::string problem = frameBudgetProblem(gif); !problem.empty()) {
    console.error(problem);
    return exitRefused;
  }
  const GifSummary summary = summarizeGif(gif);
  for (const std::string& line : describeGif(summary)) console.out << "GIF: " << line << '\n';
  if (!summary.readingProblem.empty()) console.warning(summary.readingProblem);
  reportFit(gif, console);
  if (summary.colorCount == 0) {
    console.error("the GIF has no global colour table: the player would quit at once");
    return exitRefused;
  }
  if (summary.frameCount == 0)
    console.warning("the GIF has no frames: the window would stay empty");
  return exitSuccess;
}

void listRecords(const fs::path& file, const Console& console) {
  console.out << file.string() << ": the player's lookups find\n";
  for (const PayloadKind* kind : lookupOrder) {
    const FoundRecord found = lookUp(file, *kind);
    console.out << "  " << std::left << std::setw(18) << kind->name();
    if (found.present()) {
      console.out << "data at offset " << found.dataOffset << ", " << found.length << " bytes\n";
    } else {
      console.out << "absent\n";
    }
  }
}

// The sound records are optional; one that is there but unusable is worth a word.
void checkTune(const fs::path& file, const Console& console) {
  std::string problem;
  if (!lookUp(file, midiKind).present()) return;
  const auto payload = foundPayload(file, midiKind, problem);
  if (payload) problem = midiProblem(*payload);
  if (!problem.empty()) console.warning(problem + "; the player plays nothing for it");
}

// What the WAV sound is, or why the player plays nothing for it.
void reportSound(const fs::path& file, const Console& console) {
  std::string problem;
  if (!lookUp(file, waveKind).present()) return;
  const auto payload = foundPayload(file, waveKind, problem);
  if (!payload) {
    console.warning(problem + "; the player plays nothing for it");
    return;
  }
  const Outcome<WaveSound> sound = readWave(*payload);
  if (!sound) {
    console.warning(sound.problem().text + "; the player plays nothing for it");
    return;
  }
  console.out << "sound: " << describeWave(*sound) << '\n';
}

}  // namespace

int runInfo(const fs::path& file, const Console& console) {
  std::string problem;
  const auto source = openInput(file, problem);
  if (!source) {
    console.error(problem);
    return exitRefused;
  }
  // A player is looked into where it lies; only a GIF is read whole.
  if (startsAsGif(source->read(0, signatureLength))) {
    console.out << file.string() << ": a GIF\n";
    return reportGif(source->read(0, static_cast<std::size_t>(source->size())), console);
  }
  listRecords(file, console);
  checkTune(file, console);
  reportSound(file, console);
  const auto gif = readFoundPayload(file, gifKind, problem);
  if (!gif) {
    console.error(problem + ": the player would quit at once");
    return exitRefused;
  }
  return reportGif(*gif, console);
}

}  // namespace tamrivo::tool
