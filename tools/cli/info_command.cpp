#include "tools/cli/info_command.h"

#include <iomanip>
#include <string_view>

#include "tools/animation/animation_file.h"
#include "tools/clip/clip_input.h"
#include "tools/clip/fitted_animation.h"
#include "tools/gif/frame_budget.h"
#include "tools/gif/gif_blocks.h"
#include "tools/gif/gif_summary.h"
#include "tools/player_file/payload_checks.h"
#include "tools/player_file/player_lookup.h"
#include "tools/player_file/stub_image.h"
#include "tools/rewrite/player_rewrite.h"
#include "tools/sound/wave_file.h"

namespace tamrivo::tool {

namespace fs = std::filesystem;

namespace {

// Whether the player shows the GIF as a browser does, and if not, why; or
// why pack would refuse to rewrite it, where the summary does not say so
// already (a GIF without frames or colour table).
void reportFit(std::span<const std::uint8_t> gif, const GifSummary& summary,
               const Console& console) {
  const PlayerFit fit = assessForPlayer(gif, {});
  if (fit.problem) {
    if (summary.frameCount > 0 && summary.colorCount > 0) {
      console.warning("pack refuses to rewrite it: " + fit.problem->text);
    }
    return;
  }
  if (fit.showsAsBrowser && fit.writtenForPlayer) {
    console.out << "GIF: written by pack for the player, which shows it as pack meant\n";
  } else if (fit.showsAsBrowser) {
    console.out << "GIF: the player shows it as a browser does\n";
  } else {
    console.out << "GIF: the player shows it otherwise than a browser, and pack rewrites such a "
                   "GIF so that it does not:\n";
    for (const std::string& difference : fit.differences) console.out << "  " << difference << '\n';
  }
  for (const std::string& warning : fit.warnings) console.warning(warning);
}

// Prints the GIF's summary and how the player shows it; the exit code. The
// GIF is within the frame budget, which its callers check before the
// summary's parse would allocate up to it.
int reportGif(std::span<const std::uint8_t> gif, const Console& console) {
  const GifSummary summary = summarizeGif(gif);
  for (const std::string& line : describeGif(summary)) console.out << "GIF: " << line << '\n';
  if (summary.readingProblem) console.warning(summary.readingProblem->text);
  reportFit(gif, summary, console);
  if (summary.colorCount == 0) {
    return refuse(console, {"the GIF has no global colour table: the player would quit at once"});
  }
  if (summary.frameCount == 0)
    console.warning("the GIF has no frames: the window would stay empty");
  return exitSuccess;
}

// A WebP or PNG: what a browser shows of it, and what pack does with it.
int reportCanvases(std::span<const std::uint8_t> file, const Console& console) {
  const Outcome<CanvasVerdict> verdict = judgeCanvases(file);
  if (!verdict) return refuse(console, withFittingOptions(verdict.problem(), file));
  for (const std::string& line : verdict->lines) console.out << line << '\n';
  for (const std::string& warning : verdict->warnings) console.warning(warning);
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

// Which stub the player is made of, and whether it was signed after packing.
void describeStub(const ByteSource& player, const Console& console) {
  const Outcome<StubImage> stub = readStubImage(player.read(0, stubHeadersLength));
  if (!stub) {
    console.warning("the stub is no Windows program: " + stub.problem().text);
    return;
  }
  // Ours are a few dozen kilobytes; a larger image is read no further.
  constexpr std::uint64_t largestKnownStub = 1 << 20;
  const std::string identity =
      stub->imageBytes <= largestKnownStub
          ? stubIdentity(player.read(0, static_cast<std::size_t>(stub->imageBytes)), *stub)
          : "another stub";
  console.out << "stub: " << stub->imageBytes << " bytes, " << identity << '\n';
  if (stub->certificates.present()) {
    console.out << "signature: a certificate table of " << stub->certificates.size
                << " bytes at offset " << stub->certificates.offset << '\n';
  } else {
    console.out << "signature: none\n";
  }
}

// The sound records are optional; one that is there but unusable is worth a word.
void checkSound(const fs::path& file, const PayloadKind& kind,
                Check (*problemOf)(const ByteSource&), const Console& console) {
  if (!lookUp(file, kind).present()) return;
  const Outcome<ByteSource> payload = foundPayload(file, kind);
  const Check problem = payload ? problemOf(*payload) : payload.problem();
  if (problem) console.warning(problem->text + "; the player plays nothing for it");
}

// What the WAV sound is, or why the player plays nothing for it.
void reportSound(const fs::path& file, const Console& console) {
  if (!lookUp(file, waveKind).present()) return;
  const Outcome<ByteSource> payload = foundPayload(file, waveKind);
  const Outcome<WaveSound> sound = payload ? readWave(*payload) : payload.problem();
  if (!sound) {
    console.warning(sound.problem().text + "; the player plays nothing for it");
    return;
  }
  console.out << "sound: " << describeWave(*sound) << '\n';
}

// A bare GIF, WebP or PNG fitted with --fit and --fps: what pack makes of
// it, read as pack reads it, so refused where pack refuses.
int reportFitted(std::span<const std::uint8_t> file, const AnimationFit& fit,
                 const Console& console) {
  const Outcome<FittedAnimation> fitted = openFitted(file, fit, rgb(255, 255, 255), Reading::check);
  if (!fitted) return refuse(console, fitted.problem());
  const PlayerFit judged = assessCanvases(*fitted->reader, 0);
  if (judged.problem) return refuse(console, *judged.problem);
  console.out << "pack makes the player's GIF of it " << fittedWords(fitted->plan, fit) << '\n';
  for (const std::string& warning : judged.warnings) console.warning(warning);
  return exitSuccess;
}

// A clip: what it holds, and what pack makes of it.
int reportClip(const fs::path& file, const ClipChoices& choices, const Console& console) {
  const Outcome<std::vector<std::string>> lines = describeClip(file, choices);
  if (!lines) return refuse(console, lines.problem());
  for (const std::string& line : *lines) console.out << line << '\n';
  return exitSuccess;
}

}  // namespace

int runInfo(const fs::path& file, const Console& console, const ClipChoices& clip,
            const AnimationFit& fit) {
  const Outcome<ByteSource> source = openPlayer(file);
  if (!source) return refuse(console, source.problem());
  if (source->size() == 0) return refuse(console, {"the file is empty"});
  if (isClipFile(file)) {
    console.out << file.string() << ": a clip\n";
    return reportClip(file, clip, console);
  }
  // A player is looked into where it lies; only a GIF is read whole.
  const std::optional<AnimationKind> kind = animationKindOf(source->read(0, animationKindBytes));
  if (kind && *kind != AnimationKind::gif) {
    const Bytes whole = source->read(0, static_cast<std::size_t>(source->size()));
    console.out << file.string() << ": " << animationName(whole) << '\n';
    return fit.given() ? reportFitted(whole, fit, console) : reportCanvases(whole, console);
  }
  if (startsAsGif(source->read(0, signatureLength))) {
    if (const Check why = whyNotAnInput(file)) {
      return refuse(console, {"cannot read " + file.string() + ": " + why->text});
    }
    console.out << file.string() << ": a GIF\n";
    const Bytes gif = source->read(0, static_cast<std::size_t>(source->size()));
    if (fit.given()) return reportFitted(gif, fit, console);
    if (const Check problem = frameBudgetProblem(gif)) {
      return refuse(console, withFittingOptions(*problem, gif));
    }
    return reportGif(gif, console);
  }
  if (fit.given()) {
    return refuse(console, {"--fit and --fps take an animation or a clip, and " + file.string() +
                            " is neither"});
  }
  listRecords(file, console);
  describeStub(*source, console);
  checkSound(file, midiKind, midiProblem, console);
  reportSound(file, console);
  const Outcome<Bytes> gif = readFoundPayload(file, gifKind);
  if (!gif) return refuse(console, {gif.problem().text + ": the player would quit at once"});
  if (const Check problem = frameBudgetProblem(*gif)) return refuse(console, *problem);
  return reportGif(*gif, console);
}

}  // namespace tamrivo::tool
