/*
 * Tells clips from other files, describes them, and makes of them the parts that a player is
 * packed from. describeClip and makeClipParts both start with probedAndPlanned, so for the same
 * choices the description and the packing rest on the same plan. The first problem met in probing,
 * planning, sound or rewriting is returned in place of a result. The helpers at the top only put
 * facts and plans into words.
 */
#include "tools/clip/clip_input.h"

#include "base/content_kind.h"
#include "tools/clip/clip_reader.h"
#include "tools/clip/clip_sound.h"
#include "tools/foundation/grouped_number.h"

namespace tamrivo::tool {

namespace {

std::string sizeWords(PictureSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Whole rates print bare, others rounded to two decimals: 24000/1001 is about 23.976, which
// becomes 2398 hundredths and "23.98 fps". The added "0" keeps 5 hundredths from reading as 50.
std::string rateWords(Rate rate) {
  if (rate.denominator == 1) return std::to_string(rate.numerator) + " fps";
  const auto hundredths = static_cast<std::int64_t>(rate.value() * 100 + 0.5);
  return std::to_string(hundredths / 100) + "." + (hundredths % 100 < 10 ? "0" : "") +
         std::to_string(hundredths % 100) + " fps";
}

// 44,100 Hz as "44.1 kHz".
std::string kilohertzWords(int hertz) {
  std::string words = std::to_string(hertz / 1000);
  // Adding 1000 and cutting the first digit keeps leading zeros: 22050 gives 1050, then "050", and
  // "22.05 kHz" once the end zero is dropped. 48000 loses all three zeros and the point with them.
  std::string fraction = std::to_string(1000 + hertz % 1000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return words + (fraction.empty() ? "" : "." + fraction) + " kHz";
}

std::string channelWords(int channels) {
  return channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + " channels";
}

std::string soundWords(const std::optional<ClipSoundTrack>& sound) {
  if (!sound) return "no sound";
  return codecName(sound->codec) + " sound, " +
         grouped(static_cast<std::uint64_t>(sound->sampleRate)) + " Hz, " +
         channelWords(sound->channels);
}

// The size is given before turning, which is why the rotation is named beside it; clipSummary
// gives the size as shown instead.
std::string clipWords(const ClipFacts& facts) {
  const std::string turned =
      facts.rotation == 0 ? "" : ", turned " + std::to_string(facts.rotation) + " degrees to show";
  return facts.container + ", " + codecName(facts.videoCodec) + " video " +
         sizeWords({facts.width, facts.height}) + turned + ", " + rateWords(facts.rate()) + ", " +
         secondsText(facts.seconds) + ", " + soundWords(facts.sound);
}

// `sound` must already mean that the clip has a track and that it is wanted, as nothing here
// checks the clip. The start is named only when the stretch begins after 0.
std::string planWords(const ClipPlan& plan, bool sound) {
  return "pack makes " + sizeWords(plan.size) + " at " + rateWords(plan.rate) + ": " +
         counted(plan.milliseconds.size(), "frame") + " over " + secondsText(plan.seconds) +
         (plan.from > 0 ? " from " + secondsText(plan.from) : "") + ", " +
         grouped(plan.playerBytes) + " bytes of the player's memory for the frames, " +
         (sound ? "the clip's sound as the player's WAV" : "no sound");
}

// What the clip was and what it becomes, in one line for a summary.
std::string clipSummary(const ClipFacts& facts, const ClipPlan& plan, bool sound) {
  std::string words = "a " + secondsText(facts.seconds) + " " + facts.container + " clip of " +
                      codecName(facts.videoCodec) + ", " +
                      sizeWords({facts.shownWidth(), facts.shownHeight()}) + " at " +
                      rateWords(facts.rate()) + ", fitted to " + sizeWords(plan.size) + " at " +
                      rateWords(plan.rate) + ", ";
  // Unlike in planWords, `sound` is the bare choice here, so a clip without a track is dealt with
  // first. That keeps "left out" for a track which exists but was not wanted.
  if (!facts.sound) return words + "no sound";
  const std::string track = codecName(facts.sound->codec) + " sound";
  if (!sound) return words + "its " + track + " left out";
  return words + track + " " + kilohertzWords(facts.sound->sampleRate) + " " +
         channelWords(facts.sound->channels);
}

// The facts travel with the plan made from them, as the sound and frame steps need both.
struct PlannedClip {
  ClipFacts facts;
  ClipPlan plan;
};

// Planning needs the probed facts, so a clip that cannot be probed gives the probe's problem and
// is never planned.
Outcome<PlannedClip> probedAndPlanned(const std::filesystem::path& clip,
                                      const ClipChoices& choices) {
  Outcome<ClipFacts> facts = probeClip(clip);
  if (!facts) return facts.problem();
  Outcome<ClipPlan> plan = planClip(*facts, choices);
  if (!plan) return plan.problem();
  return PlannedClip{std::move(*facts), std::move(*plan)};
}

}  // namespace

// Goes by the file's first bytes, not its name. A file that cannot be opened counts as no clip, so
// a caller that wants the reason has to open it itself, as runInfo does beforehand.
bool isClipFile(const std::filesystem::path& file) {
  const Outcome<ByteSource> source = openPlayer(file);
  return source && contentKindOf(source->read(0, contentKindBytes)) == ContentKind::clip;
}

Outcome<ClipParts> makeClipParts(const std::filesystem::path& clip, const ClipChoices& choices,
                                 const RewriteOptions& options, int minDelay,
                                 const ProgressReport& progress) {
  Outcome<PlannedClip> planned = probedAndPlanned(clip, choices);
  if (!planned) return planned.problem();
  // A reference into `planned`, which stays alive until the function returns and so outlasts the
  // reader built on it.
  const ClipFacts& facts = planned->facts;
  ClipParts parts;
  parts.name = clipSummary(facts, planned->plan, choices.sound);
  // Without a track, or with sound declined, the wave and its report stay as ClipParts starts
  // them.
  if (choices.sound && facts.sound) {
    // The sound comes before the frames, so its problem is returned before any frame is rewritten.
    // It gets the same plan as the reader, which ties both to one stretch of the clip.
    Outcome<ClipWave> wave = clipWave(clip, *facts.sound, planned->plan);
    if (!wave) return wave.problem();
    parts.wave = std::move(wave->wave);
    parts.soundReport = "sound: " + wave->description;
  }
  ClipReader reader(clip, facts, planned->plan);
  // A clip's frames last a few hundredths each: a frame split into images
  // would show its partial pictures for most of its time.
  RewriteOptions whole = options;
  // Set on a copy, overriding the caller's choice for clips while the other options pass through
  // unchanged.
  whole.split = false;
  parts.rewrite = rewriteCanvases(reader, whole, minDelay, progress);
  // The rewrite reports failure inside its fit, not through an Outcome, so it has to be looked for
  // here before the parts are handed out.
  if (parts.rewrite.fit.problem) return *parts.rewrite.fit.problem;
  return parts;
}

Outcome<std::vector<std::string>> describeClip(const std::filesystem::path& clip,
                                               const ClipChoices& choices) {
  Outcome<PlannedClip> planned = probedAndPlanned(clip, choices);
  if (!planned) return planned.problem();
  // Two lines, what the clip is and what becomes of it. No frame or sample is converted for them,
  // so a problem in those steps shows only in makeClipParts.
  return std::vector<std::string>{"clip: " + clipWords(planned->facts),
                                  planWords(planned->plan, choices.sound && planned->facts.sound)};
}

}  // namespace tamrivo::tool
