#include "tools/cli/pack_command.h"

#include <vector>

#include "tools/cli/progress_line.h"
#include "tools/convert/player_rewrite.h"
#include "tools/gif/frame_budget.h"
#include "tools/gif/gif_summary.h"
#include "tools/gif/min_delay.h"
#include "tools/player_file/built_in_stub.h"
#include "tools/player_file/payload_checks.h"
#include "tools/player_file/record_placement.h"
#include "tools/sound/sound_input.h"
#include "tools/sound/wave_file.h"

namespace tamrivo::tool {

namespace fs = std::filesystem;

namespace {

int refuse(const Console& console, const std::string& problem) {
  console.error(problem);
  return exitRefused;
}

std::vector<Payload> payloadsOf(const PlayerContents& contents) {
  std::vector<Payload> payloads{{&gifKind, contents.gif}};
  if (contents.wave) payloads.push_back({&waveKind, *contents.wave});
  if (contents.midi) payloads.push_back({&midiKind, *contents.midi});
  return payloads;
}

// Why the player could not use the payloads; empty when it can.
std::string contentProblem(const PlayerContents& contents, const std::optional<GifSummary>& gif) {
  if (std::string problem = stubProblem(contents.stub); !problem.empty()) return problem;
  for (const Payload& payload : payloadsOf(contents)) {
    std::string problem = recordLengthProblem(*payload.kind, payload.data.size());
    if (!problem.empty()) return problem;
  }
  if (std::string refusal = gif ? gifRefusal(*gif) : ""; !refusal.empty()) {
    return refusal + "; the player would show nothing";
  }
  if (contents.wave) {
    if (Check problem = waveProblem(*contents.wave)) return problem->text;
  }
  if (contents.midi) return midiProblem(*contents.midi);
  return "";
}

std::string recordList(const PlayerContents& contents) {
  std::string list;
  for (const Payload& payload : payloadsOf(contents)) {
    list += (list.empty() ? "" : ", ") + std::string(payload.kind->label) + " " +
            std::to_string(payload.data.size()) + " bytes";
  }
  return list;
}

// The first input that `out` would overwrite, or none.
std::optional<fs::path> overwrittenInput(const PackOptions& options, const fs::path& out) {
  for (const fs::path* input : {&options.gif, &options.wave, &options.midi, &options.stub}) {
    if (!input->empty() && sameFile(*input, out)) return *input;
  }
  return std::nullopt;
}

// Reads `file` into `into` when it is named; false with `problem` on failure.
bool readNamed(const fs::path& file, std::optional<Bytes>& into, std::string& problem) {
  if (file.empty()) return true;
  into = readWholeFile(file, problem);
  return into.has_value();
}

// Opens `file` as `into` when it is named, to be read as it is written.
bool openNamed(const fs::path& file, std::optional<ByteSource>& into, std::string& problem) {
  if (file.empty()) return true;
  into = openInput(file, problem);
  return into.has_value();
}

// What the rewrite did, in one line.
std::string rewriteReport(const PlayerRewrite& rewrite, std::size_t sizeBefore) {
  if (rewrite.gif.empty()) return "GIF: kept as it is: the player shows it as a browser does";
  return "GIF: rewritten for the player: " + std::to_string(rewrite.fit.frames) + " frames in " +
         std::to_string(rewrite.imagesWritten) + " images, " + std::to_string(rewrite.colours) +
         " colours " + (rewrite.exactColours ? "(exact)" : "(quantised)") + ", " +
         std::to_string(sizeBefore) + " bytes before, " + std::to_string(rewrite.gif.size()) +
         " after";
}

// Rewrites `gif` into a GIF that the player shows as a browser does, unless
// it already does; `report` says which. False with `problem` when nothing
// can be shown of it.
bool prepareGif(Bytes& gif, const PackOptions& options, const Console& console, std::string& report,
                std::string& problem) {
  const std::optional<Colour> background = parseColour(options.background);
  if (!background) {
    problem = "--background takes a colour as #rrggbb, not " + options.background;
    return false;
  }
  PlayerRewrite rewrite;
  {
    ProgressLine progress(console.err, errorIsTerminal());
    rewrite = rewriteForPlayer(gif, {*background, options.dither},
                               [&progress](const char* stage, int done, int total) {
                                 progress.report(stage, done, total);
                               });
  }
  if (!rewrite.fit.problem.empty()) {
    problem = rewrite.fit.problem + "; the player would show nothing";
    return false;
  }
  for (const std::string& warning : rewrite.fit.warnings) console.warning(warning);
  report = rewriteReport(rewrite, gif.size());
  if (!rewrite.gif.empty()) gif = std::move(rewrite.gif);
  return true;
}

void reportSound(const PlayerSound& sound, const Console& console) {
  console.out << "sound: " << sound.description << '\n';
  for (const std::string& note : sound.notes) console.out << "  " << note << '\n';
}

}  // namespace

int packPlayer(PlayerContents contents, const fs::path& out, const Console& console) {
  std::string problem;
  if (contents.minDelay) {
    std::optional<Bytes> raised = raiseDelays(contents.gif, *contents.minDelay, problem);
    if (!raised) return refuse(console, problem);
    contents.gif = std::move(*raised);
  }
  // Before any parse, which would allocate up to the budget.
  if (problem = frameBudgetProblem(contents.gif); !problem.empty()) return refuse(console, problem);
  std::optional<GifSummary> gif;
  if (contents.gifAsGiven) gif = summarizeGif(contents.gif);
  if (problem = contentProblem(contents, gif); !problem.empty()) return refuse(console, problem);
  if (gif) {
    for (const std::string& warning : gif->warnings) console.warning(warning);
  }

  PendingFile pending(out);
  if (!writeVerifiedPlayer(pending, contents.stub, payloadsOf(contents), problem) ||
      !pending.commit(true, problem)) {
    return refuse(console, problem);
  }
  console.out << "wrote " << out.string() << ": the stub (" << contents.stub.size()
              << " bytes), then " << recordList(contents) << '\n';
  return exitSuccess;
}

int runPack(const PackOptions& options, const Console& console) {
  fs::path out = options.out;
  if (out.empty()) out = fs::path(options.gif).replace_extension(".exe");
  if (const auto input = overwrittenInput(options, out)) {
    return refuse(console, "refusing to overwrite the input " + input->string());
  }
  std::string problem = outputProblem(out);
  if (!problem.empty()) return refuse(console, problem);
  std::optional<Bytes> gif, stubFile;
  std::optional<ByteSource> wave, midi;
  if (!readNamed(options.gif, gif, problem) || !openNamed(options.wave, wave, problem) ||
      !openNamed(options.midi, midi, problem) || !readNamed(options.stub, stubFile, problem)) {
    return refuse(console, problem);
  }
  std::optional<PlayerSound> sound;
  if (wave) {
    Outcome<PlayerSound> prepared = soundForPlayer(*wave);
    if (!prepared) return refuse(console, prepared.problem().text);
    sound = std::move(*prepared);
    for (const std::string& warning : sound->warnings) console.warning(warning);
    wave = sound->wave;
  }
  std::string report;
  if (!options.keepGif && !prepareGif(*gif, options, console, report, problem)) {
    return refuse(console, problem);
  }
  const std::span<const std::uint8_t> stub = stubFile ? std::span(*stubFile) : builtInStub();
  const int exitCode = packPlayer(
      {std::move(*gif), std::move(wave), std::move(midi), stub, options.minDelay, options.keepGif},
      out, console);
  if (exitCode != exitSuccess) return exitCode;
  if (sound) reportSound(*sound, console);
  if (!report.empty()) console.out << report << '\n';
  return exitCode;
}

}  // namespace tamrivo::tool
