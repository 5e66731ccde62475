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

namespace tamrivo::tool {

namespace fs = std::filesystem;

namespace {

std::vector<Payload> payloadsOf(const PlayerContents& contents) {
  std::vector<Payload> payloads{{&gifKind, contents.gif}};
  if (contents.wave) payloads.push_back({&waveKind, *contents.wave});
  if (contents.midi) payloads.push_back({&midiKind, *contents.midi});
  return payloads;
}

// Why the player could not use the payloads; none when it can.
Check contentProblem(const PlayerContents& contents, const std::optional<GifSummary>& gif) {
  if (Check problem = stubProblem(contents.stub)) return problem;
  for (const Payload& payload : payloadsOf(contents)) {
    if (Check problem = recordLengthProblem(*payload.kind, payload.data.size())) return problem;
  }
  if (const Check refusal = gif ? gifRefusal(*gif) : std::nullopt) {
    return Problem{refusal->text + "; the player would show nothing"};
  }
  if (contents.wave) {
    if (Check problem = waveProblem(*contents.wave)) return problem;
  }
  if (contents.midi) return midiProblem(*contents.midi);
  return std::nullopt;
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

// Reads `file` into `into` when it is named.
Check readNamed(const fs::path& file, std::optional<Bytes>& into) {
  if (file.empty()) return std::nullopt;
  Outcome<Bytes> read = readWholeFile(file);
  if (!read) return read.problem();
  into = std::move(*read);
  return std::nullopt;
}

// Opens `file` as `into` when it is named, to be read as it is written.
Check openNamed(const fs::path& file, std::optional<ByteSource>& into) {
  if (file.empty()) return std::nullopt;
  Outcome<ByteSource> opened = openInput(file);
  if (!opened) return opened.problem();
  into = std::move(*opened);
  return std::nullopt;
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
// it already does; `report` says which. A problem when nothing can be shown
// of it.
Check prepareGif(Bytes& gif, const PackOptions& options, const Console& console,
                 std::string& report) {
  const std::optional<Colour> background = parseColour(options.background);
  if (!background) {
    return Problem{"--background takes a colour as #rrggbb, not " + options.background};
  }
  PlayerRewrite rewrite;
  {
    ProgressLine progress(console.err, errorIsTerminal());
    rewrite = rewriteForPlayer(gif, {*background, options.dither},
                               [&progress](const char* stage, int done, int total) {
                                 progress.report(stage, done, total);
                               });
  }
  if (rewrite.fit.problem) {
    return Problem{rewrite.fit.problem->text + "; the player would show nothing"};
  }
  for (const std::string& warning : rewrite.fit.warnings) console.warning(warning);
  report = rewriteReport(rewrite, gif.size());
  if (!rewrite.gif.empty()) gif = std::move(rewrite.gif);
  return std::nullopt;
}

}  // namespace

int packPlayer(PlayerContents contents, const fs::path& out, const Console& console) {
  if (contents.minDelay) {
    Outcome<Bytes> raised = raiseDelays(contents.gif, *contents.minDelay);
    if (!raised) return refuse(console, raised.problem());
    contents.gif = std::move(*raised);
  }
  // Before any parse, which would allocate up to the budget.
  if (const Check problem = frameBudgetProblem(contents.gif)) return refuse(console, *problem);
  std::optional<GifSummary> gif;
  if (contents.gifAsGiven) gif = summarizeGif(contents.gif);
  if (const Check problem = contentProblem(contents, gif)) return refuse(console, *problem);
  if (gif) {
    for (const std::string& warning : gif->warnings) console.warning(warning);
  }

  PendingFile pending(out);
  Check problem = writeVerifiedPlayer(pending, contents.stub, payloadsOf(contents));
  if (!problem) problem = pending.commit(true);
  if (problem) return refuse(console, *problem);
  console.out << "wrote " << out.string() << ": the stub (" << contents.stub.size()
              << " bytes), then " << recordList(contents) << '\n';
  return exitSuccess;
}

int runPack(const PackOptions& options, const Console& console) {
  fs::path out = options.out;
  if (out.empty()) out = fs::path(options.gif).replace_extension(".exe");
  if (const auto input = overwrittenInput(options, out)) {
    return refuse(console, {"refusing to overwrite the input " + input->string()});
  }
  if (const Check problem = outputProblem(out)) return refuse(console, *problem);
  std::optional<Bytes> gif, stubFile;
  std::optional<ByteSource> wave, midi;
  Check problem = readNamed(options.gif, gif);
  if (!problem) problem = openNamed(options.wave, wave);
  if (!problem) problem = openNamed(options.midi, midi);
  if (!problem) problem = readNamed(options.stub, stubFile);
  std::string report;
  if (!problem && !options.keepGif) problem = prepareGif(*gif, options, console, report);
  if (problem) return refuse(console, *problem);
  const std::span<const std::uint8_t> stub = stubFile ? std::span(*stubFile) : builtInStub();
  const int exitCode = packPlayer(
      {std::move(*gif), std::move(wave), std::move(midi), stub, options.minDelay, options.keepGif},
      out, console);
  if (exitCode == exitSuccess && !report.empty()) console.out << report << '\n';
  return exitCode;
}

}  // namespace tamrivo::tool
