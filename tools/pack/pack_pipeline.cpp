#include "tools/pack/pack_pipeline.h"

#include <utility>

#include "tools/animation/animation_file.h"
#include "tools/clip/clip_input.h"
#include "tools/foundation/failure.h"
#include "tools/foundation/grouped_number.h"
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

// Leaves whatever step is running, the rewrite included, when the front end
// cancels; caught where the pipeline starts.
struct Cancelled {};

// The hooks as the steps use them.
class Work {
 public:
  explicit Work(const PackHooks& hooks) : hooks_(hooks) {}

  void checkpoint() const {
    if (hooks_.cancel && hooks_.cancel->load()) throw Cancelled{};
  }
  ProgressReport progress() const {
    return [this](const char* stage, int done, int total) {
      checkpoint();
      if (hooks_.progress) hooks_.progress(stage, done, total);
    };
  }
  void warn(const std::vector<std::string>& warnings) const {
    if (!hooks_.warning) return;
    for (const std::string& warning : warnings) hooks_.warning(warning);
  }
  // The outcome of `steps`, or the cancellation, or what they threw.
  template <class T, class Steps>
  Outcome<T> run(Steps steps) const {
    try {
      checkpoint();
      return steps();
    } catch (const Cancelled&) {
      return Problem{"cancelled"};
    } catch (const std::exception&) {
      return currentFailure();
    }
  }

 private:
  const PackHooks& hooks_;
};

}  // namespace

Outcome<fs::path> checkedOutput(const PackSettings& settings) {
  const fs::path out = settings.out.empty() ? playerPathFor(settings.animation) : settings.out;
  for (const fs::path* input :
       {&settings.animation, &settings.wave, &settings.midi, &settings.stub}) {
    if (!input->empty() && sameFile(*input, out)) {
      return Problem{"refusing to overwrite the input " + input->string()};
    }
  }
  if (Check problem = outputProblem(out)) return *problem;
  return out;
}

namespace {

// The stub named by `file`, read whole, or the built-in one.
class Stub {
 public:
  Check read(const fs::path& file) {
    if (file.empty()) return std::nullopt;
    Outcome<Bytes> read = readWholeFile(file);
    if (!read) return read.problem();
    file_ = std::move(*read);
    return std::nullopt;
  }
  std::span<const std::uint8_t> bytes() const {
    return file_ ? std::span<const std::uint8_t>(*file_) : builtInStub();
  }

 private:
  std::optional<Bytes> file_;
};

// The sounds as the player file will hold them.
struct Sounds {
  std::optional<ByteSource> wave;
  std::optional<ByteSource> midi;
  std::string waveReport;  // what the WAV is, and what was left out of an MP3
  std::vector<std::string> warnings;
};

// A sound file, opened to be read as it is written, when it is named.
Check openNamed(const fs::path& file, std::optional<ByteSource>& into) {
  if (file.empty()) return std::nullopt;
  Outcome<ByteSource> opened = openInput(file);
  if (!opened) return opened.problem();
  into = std::move(*opened);
  return std::nullopt;
}

// The sound file made into the WAV that the player plays, when it is named:
// a WAV as it is, an MP3 put into one.
Check openSound(const fs::path& file, Sounds& sounds) {
  std::optional<ByteSource> input;
  if (Check problem = openNamed(file, input)) return problem;
  if (!input) return std::nullopt;
  Outcome<PlayerSound> sound = soundForPlayer(*input);
  if (!sound) return sound.problem();
  sounds.wave = std::move(sound->wave);
  sounds.waveReport = "sound: " + sound->description;
  for (const std::string& note : sound->notes) sounds.waveReport += "\n  " + note;
  sounds.warnings = std::move(sound->warnings);
  return std::nullopt;
}

// Judges the GIF: its delays raised as a browser reads them, then rewritten
// unless it is to be kept (so the short images of a split frame keep their
// timing).
Check judgeGif(Bytes& gif, PackedGif& packed, const PackSettings& settings, const Work& work) {
  if (settings.minDelay) {
    Outcome<Bytes> raised = raiseDelays(gif, *settings.minDelay);
    if (!raised) return raised.problem();
    gif = std::move(*raised);
  }
  if (settings.keepGif) return std::nullopt;
  // The same budget as any animation's, before a pixel is decoded.
  const FrameNeed need = frameNeedOf(gif);
  if (Check problem = frameBudgetProblem(need)) return withFittingOptions(*problem, gif);
  PlayerRewrite rewrite = rewriteForPlayer(gif, {settings.background, settings.dither},
                                           work.progress(), static_cast<int>(need.frames));
  if (rewrite.fit.problem) {
    return Problem{rewrite.fit.problem->text + "; the player would show nothing"};
  }
  packed.warnings = std::move(rewrite.fit.warnings);
  packed.report = rewriteReport(rewrite, gif.size());
  if (!rewrite.gif.empty()) gif = std::move(rewrite.gif);
  return std::nullopt;
}

// Writes the player's GIF of `reader`'s canvases in place of `file`, which
// the report calls `origin`.
Check writeCanvases(CanvasReader& reader, const std::string& origin, Bytes& file, PackedGif& packed,
                    const PackSettings& settings, const Work& work) {
  PlayerRewrite rewrite = rewriteCanvases(reader, {settings.background, settings.dither},
                                          settings.minDelay.value_or(0), work.progress());
  if (rewrite.fit.problem) return rewrite.fit.problem;
  packed.warnings = std::move(rewrite.fit.warnings);
  packed.report =
      "GIF: made for the player from " + origin + ": " + rewriteDetails(rewrite, file.size());
  file = std::move(rewrite.gif);
  return std::nullopt;
}

// Makes the player's GIF of a WebP or PNG, as a browser shows it.
Check makeGif(Bytes& file, PackedGif& packed, const PackSettings& settings, const Work& work) {
  const std::string name = animationName(file);
  if (settings.keepGif) {
    return Problem{"--keep-gif keeps a GIF as it is, and the input is " + name +
                   ", which pack makes a GIF of"};
  }
  Outcome<std::unique_ptr<CanvasReader>> reader = openCanvases(file);
  if (!reader) return withFittingOptions(reader.problem(), file);
  return writeCanvases(**reader, name, file, packed, settings, work);
}

// Makes the player's GIF of a GIF, WebP or PNG scaled and resampled as
// --fit and --fps ask, within the player's memory before a pixel is decoded.
Check makeFittedGif(Bytes& file, PackedGif& packed, const PackSettings& settings,
                    const Work& work) {
  if (settings.keepGif) {
    return Problem{"--keep-gif keeps the animation as it is, and --fit and --fps remake it"};
  }
  Outcome<FittedAnimation> fitted = openFitted(file, settings.fitted, settings.background);
  if (!fitted) return fitted.problem();
  const std::string origin =
      animationName(file) + ", " + fittedWords(fitted->plan, settings.fitted);
  return writeCanvases(*fitted->reader, origin, file, packed, settings, work);
}

// The step that makes the player's GIF of `gif`: fitted, made of a WebP or
// PNG, or judged and rewritten where the player needs it.
Check madeForPlayer(Bytes& gif, PackedGif& packed, const PackSettings& settings, const Work& work) {
  if (settings.fitted.given()) return makeFittedGif(gif, packed, settings, work);
  const std::optional<AnimationKind> kind = animationKindOf(gif);
  if (kind && *kind != AnimationKind::gif) return makeGif(gif, packed, settings, work);
  return judgeGif(gif, packed, settings, work);
}

// The GIF for the player, kept, rewritten or made from another animation,
// within the player's budget and, when kept, checked with the player's own
// parser.
Outcome<PackedGif> packedGifOf(Bytes gif, const PackSettings& settings, const Work& work) {
  PackedGif packed;
  if (gif.empty()) return Problem{"the file is empty"};
  if (Check problem = madeForPlayer(gif, packed, settings, work)) return *problem;
  work.checkpoint();
  // Before any parse, which would allocate up to the budget.
  if (Check problem = frameBudgetProblem(gif)) return *problem;
  if (Check problem = recordLengthProblem(gifKind, gif.size())) return *problem;
  // A rewritten GIF needs no second judgement, and a parse would hold every
  // decoded frame at once.
  if (settings.keepGif) {
    GifSummary summary = summarizeGif(gif);
    if (const Check refusal = gifRefusal(summary)) {
      return Problem{refusal->text + "; the player would show nothing"};
    }
    packed.warnings = std::move(summary.warnings);
  }
  packed.gif = std::move(gif);
  return packed;
}

// The player's GIF of a clip, with the clip's sound unless --wav replaces
// it or none is wanted; within the same limits as any animation's GIF.
Outcome<PackedGif> packedClip(const PackSettings& settings, const Work& work) {
  if (settings.keepGif) {
    return Problem{
        "--keep-gif keeps a GIF as it is, and the input is a clip, which pack makes a "
        "GIF of"};
  }
  ClipChoices choices = settings.clip;
  choices.sound = choices.sound && settings.wave.empty();
  Outcome<ClipParts> clip =
      makeClipParts(settings.animation, choices, {settings.background, settings.dither},
                    settings.minDelay.value_or(0), work.progress());
  if (!clip) return clip.problem();
  work.checkpoint();
  const std::string report = "GIF: made for the player from " + clip->name + ": " +
                             rewriteDetails(clip->rewrite, fs::file_size(settings.animation));
  PackedGif packed{std::move(clip->rewrite.gif), report, std::move(clip->rewrite.fit.warnings),
                   std::move(clip->wave), std::move(clip->soundReport)};
  if (Check problem = frameBudgetProblem(packed.gif)) return *problem;
  if (Check problem = recordLengthProblem(gifKind, packed.gif.size())) return *problem;
  return packed;
}

// The GIF for the player of the chosen animation: a clip is decoded where it
// lies, any other animation read whole.
Outcome<PackedGif> packedAnimation(const PackSettings& settings, const Work& work) {
  if (isClipFile(settings.animation)) return packedClip(settings, work);
  Outcome<Bytes> gif = readWholeFile(settings.animation);
  if (!gif) return gif.problem();
  return packedGifOf(std::move(*gif), settings, work);
}

std::vector<Payload> soundPayloads(const Sounds& sounds) {
  std::vector<Payload> payloads;
  if (sounds.wave) payloads.push_back({&waveKind, *sounds.wave});
  if (sounds.midi) payloads.push_back({&midiKind, *sounds.midi});
  return payloads;
}

// Whether the player can use the sounds.
Check soundsProblem(const Sounds& sounds) {
  for (const Payload& payload : soundPayloads(sounds)) {
    if (Check problem = recordLengthProblem(*payload.kind, payload.data.size())) return problem;
  }
  if (sounds.wave) {
    if (Check problem = waveProblem(*sounds.wave)) return problem;
  }
  if (sounds.midi) return midiProblem(*sounds.midi);
  return std::nullopt;
}

// Whether the player can use the stub and the sounds; the GIF is judged
// before.
Check contentProblem(std::span<const std::uint8_t> stub, const Sounds& sounds) {
  if (Check problem = stubProblem(stub)) return problem;
  return soundsProblem(sounds);
}

// What a front end says of sounds that passed their checks: the report
// and its warnings, a line each.
std::string soundLines(const Sounds& sounds, const std::string& report) {
  std::string lines = report;
  for (const std::string& warning : sounds.warnings) lines += "\nwarning: " + warning;
  return lines;
}

// The last steps of every front end: the content checks, the verified record
// placement in a temporary file, the warnings and the rename into place.
Outcome<PackedPlayer> writePlayer(const PackedGif& gif, const Sounds& sounds,
                                  std::span<const std::uint8_t> stub, const fs::path& out,
                                  const Work& work) {
  if (Check problem = contentProblem(stub, sounds)) return *problem;
  std::vector<Payload> payloads{{&gifKind, gif.gif}};
  for (Payload& sound : soundPayloads(sounds)) payloads.push_back(std::move(sound));
  work.checkpoint();
  PendingFile pending(out);
  if (Check problem = writeVerifiedPlayer(pending, stub, payloads)) return *problem;
  work.warn(gif.warnings);
  work.warn(sounds.warnings);
  // The last moment a cancel can leave no file.
  work.checkpoint();
  if (Check problem = pending.commit(true)) return *problem;
  PackedPlayer player{out, stub.size(), {}, gif.report, sounds.waveReport};
  for (const Payload& payload : payloads) {
    player.records.emplace_back(payload.kind->label, payload.data.size());
  }
  return player;
}

}  // namespace

fs::path playerPathFor(const fs::path& gif) { return fs::path(gif).replace_extension(".exe"); }

Outcome<PackedGif> packedGif(const PackSettings& settings, const PackHooks& hooks) {
  const Work work(hooks);
  return work.run<PackedGif>([&] { return packedAnimation(settings, work); });
}

Outcome<std::string> checkedSound(const fs::path& wave) {
  Sounds sounds;
  if (Check problem = openSound(wave, sounds)) return *problem;
  if (Check problem = soundsProblem(sounds)) return *problem;
  return soundLines(sounds, sounds.waveReport);
}

Outcome<std::string> checkedTune(const fs::path& midi) {
  Sounds sounds;
  if (Check problem = openNamed(midi, sounds.midi)) return *problem;
  if (Check problem = soundsProblem(sounds)) return *problem;
  return soundLines(sounds, "tune: MIDI, " + grouped(sounds.midi->size()) + " bytes");
}

namespace {

// How the player's images stand for the frames.
std::string imageWords(int images, int frames) {
  const std::string counts = counted(static_cast<std::uint64_t>(images), "image") + " for " +
                             counted(static_cast<std::uint64_t>(frames), "frame");
  if (images > frames) return counts + ": parts of frames that change";
  if (images < frames)
    return counts + ": frames that change nothing add their time to the one before";
  return "an image a frame";
}

// 3.2 s, to a tenth.
std::string seconds(std::int64_t milliseconds) {
  const std::int64_t tenths = (milliseconds + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// The canvas, the frames, the loops and the length of a pass.
std::string animationWords(const PlayerFit& fit) {
  return "canvas " + std::to_string(fit.width) + "x" + std::to_string(fit.height) + ", " +
         counted(static_cast<std::uint64_t>(fit.frames), "frame") + ", " +
         loopWords(fit.loopCount, fit.frames) + ", " + seconds(fit.milliseconds) +
         " a pass as a browser shows it";
}

}  // namespace

std::string rewriteReport(const PlayerRewrite& rewrite, std::size_t sizeBefore) {
  if (rewrite.gif.empty() && rewrite.fit.writtenForPlayer) {
    return "GIF: kept as it is: pack wrote it for the player; " + animationWords(rewrite.fit);
  }
  if (rewrite.gif.empty()) {
    return "GIF: kept as it is: the player shows it as a browser does; " +
           animationWords(rewrite.fit);
  }
  return "GIF: rewritten for the player: " + rewriteDetails(rewrite, sizeBefore);
}

std::string rewriteDetails(const PlayerRewrite& rewrite, std::size_t sizeBefore) {
  return animationWords(rewrite.fit) + "; " +
         imageWords(rewrite.imagesWritten, rewrite.fit.frames) + "; " +
         std::to_string(rewrite.colours) + " colours " +
         (rewrite.exactColours ? "(exact)" : "(quantised)") + ", " + grouped(sizeBefore) +
         " bytes before, " + grouped(rewrite.gif.size()) + " after";
}

namespace {

// The player of `settings` at `out`: the sounds and the stub read, then the
// GIF that `packGif` gives, then the write.
Outcome<PackedPlayer> packWith(const PackSettings& settings, const fs::path& out,
                               const std::function<Outcome<PackedGif>()>& packGif,
                               const Work& work) {
  Sounds sounds;
  Stub stub;
  if (Check problem = openSound(settings.wave, sounds)) return *problem;
  if (Check problem = openNamed(settings.midi, sounds.midi)) return *problem;
  if (Check problem = stub.read(settings.stub)) return *problem;
  const Outcome<PackedGif> gif = packGif();
  if (!gif) return gif.problem();
  if (!gif->wave.empty()) {
    sounds.wave = gif->wave;
    sounds.waveReport = gif->soundReport;
  }
  return writePlayer(*gif, sounds, stub.bytes(), out, work);
}

}  // namespace

Outcome<PackedPlayer> packPlayer(const PackSettings& settings, const PackHooks& hooks) {
  const Work work(hooks);
  return work.run<PackedPlayer>([&]() -> Outcome<PackedPlayer> {
    const Outcome<fs::path> out = checkedOutput(settings);
    if (!out) return out.problem();
    return packWith(
        settings, *out, [&] { return packedAnimation(settings, work); }, work);
  });
}

Outcome<PackedPlayer> packPreparedPlayer(const PackSettings& settings, const PackedGif& gif,
                                         const PackHooks& hooks) {
  const Work work(hooks);
  return work.run<PackedPlayer>([&]() -> Outcome<PackedPlayer> {
    const Outcome<fs::path> out = checkedOutput(settings);
    if (!out) return out.problem();
    return packWith(
        settings, *out, [&]() -> Outcome<PackedGif> { return gif; }, work);
  });
}

Outcome<PackedPlayer> packContents(const PlayerContents& contents, const fs::path& out,
                                   const fs::path& stubFile, const PackHooks& hooks) {
  const Work work(hooks);
  return work.run<PackedPlayer>([&]() -> Outcome<PackedPlayer> {
    PackSettings settings;
    settings.out = out;
    settings.stub = stubFile;
    settings.keepGif = true;
    if (const Outcome<fs::path> checked = checkedOutput(settings); !checked) {
      return checked.problem();
    }
    Stub stub;
    if (Check problem = stub.read(stubFile)) return *problem;
    const Outcome<PackedGif> gif = packedGifOf(contents.gif, settings, work);
    if (!gif) return gif.problem();
    Sounds sounds;
    if (!contents.wave.empty()) sounds.wave = contents.wave;
    if (!contents.midi.empty()) sounds.midi = contents.midi;
    return writePlayer(*gif, sounds, stub.bytes(), out, work);
  });
}

std::string contentsLine(const PackedPlayer& player) {
  std::string records;
  for (const auto& [label, size] : player.records) {
    records += (records.empty() ? "" : ", ") + label + " " + grouped(size) + " bytes";
  }
  return "the stub (" + grouped(player.stubSize) + " bytes), then " + records;
}

std::string writtenLine(const PackedPlayer& player) {
  return "wrote " + player.out.string() + ": " + contentsLine(player);
}

}  // namespace tamrivo::tool
