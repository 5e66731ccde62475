// Clips decoded by Debian's ffmpeg programs: ffprobe says what a clip
// holds, and each pass over its frames or its sound is an ffmpeg run whose
// filters turn, scale and resample the pictures and whose output comes
// through a pipe, so that no frame is written to a file.
#include <cmath>

#include "tools/clip/child_process.h"
#include "tools/clip/clip_decoder.h"
#include "tools/clip/ffmpeg_command.h"

namespace tamrivo::tool {

namespace {

// Gives plain decimal notation with six places, never an exponent, so 1.5 goes to ffmpeg as
// "1.500000".
std::string decimal(double seconds) { return std::to_string(seconds); }

// Both -ss and -t stand before -i, so they cut the input and the filters see just the planned
// stretch. The output is bare RGBA with no header: a 320x240 picture is 320 * 240 * 4 = 307,200
// bytes, and the reader finds the picture boundaries by counting bytes alone.
std::vector<std::string> frameArguments(const std::filesystem::path& clip, const ClipPlan& plan) {
  // The fps filter comes first, so that frames it drops are not scaled for nothing.
  const std::string filters =
      "fps=" + std::to_string(plan.rate.numerator) + "/" + std::to_string(plan.rate.denominator) +
      ",scale=" + std::to_string(plan.size.width) + ":" + std::to_string(plan.size.height);
  return {"-ss",       decimal(plan.from),
          "-t",        decimal(plan.seconds),
          "-i",        clipInput(clip),
          "-map",      "0:v:0",
          "-vf",       filters,
          "-frames:v", std::to_string(plan.milliseconds.size()),
          "-f",        "rawvideo",
          "-pix_fmt",  "rgba",
          "pipe:1"};
}

// The same cut as for the frames, so that sound and pictures start together. The samples come
// interleaved, 16 bits each and without a header, which the byte count in clipSamples relies on.
std::vector<std::string> soundArguments(const std::filesystem::path& clip, const ClipPlan& plan,
                                        PcmFormat format) {
  return {"-ss",     decimal(plan.from),
          "-t",      decimal(plan.seconds),
          "-i",      clipInput(clip),
          "-map",    "0:a:0",
          "-ac",     std::to_string(format.channels),
          "-ar",     std::to_string(format.sampleRate),
          "-f",      "s16le",
          "-acodec", "pcm_s16le",
          "pipe:1"};
}

// Why ffmpeg gave no picture of the clip's video, for people.
Problem decodeProblem(const ClipFacts& facts, const Problem& complaint) {
  const std::string codec = codecName(facts.videoCodec);
  // ffmpeg tells a missing decoder only in words, so its message is searched for them. With other
  // wording the problem falls through to the general text, which quotes ffmpeg.
  const bool noDecoder = complaint.text.find("Decoder (codec") != std::string::npos ||
                         complaint.text.find("decoder not found") != std::string::npos;
  if (noDecoder) return undecodable("video", facts.videoCodec);
  return Problem{"ffmpeg cannot decode the clip's " + codec + " video: " + complaint.text};
}

// Owns the running ffmpeg and cuts its output into pictures. Errors do not come out of next(),
// which just stops: the caller learns the reason from finish(). The facts are kept for wording
// that reason.
class FfmpegFrames : public ClipFrames {
 public:
  FfmpegFrames(ChildProcess ffmpeg, ClipFacts facts)
      : ffmpeg_(std::move(ffmpeg)), facts_(std::move(facts)) {}

  bool next(std::span<std::uint8_t> rgba) override {
    // `rgba` must be exactly one planned picture long, or later pictures would start at the wrong
    // byte. A short read means the output ended, perhaps within a picture, and such a part is not
    // counted.
    if (ffmpeg_.read(rgba) < rgba.size()) return false;
    ++decoded_;
    return true;
  }

  Check finish() override {
    const Check complaint = ffmpeg_.finish();
    // A run without a single picture is a problem even where ffmpeg itself did not complain.
    if (decoded_ == 0) return decodeProblem(facts_, complaint.value_or(Problem{"no picture"}));
    return complaint;
  }

 private:
  ChildProcess ffmpeg_;
  ClipFacts facts_;
  std::size_t decoded_ = 0;
};

// Must agree with the s16le that soundArguments asks for.
constexpr int bytesPerSample = 2;

}  // namespace

Outcome<ClipFacts> probeClip(const std::filesystem::path& clip) {
  Outcome<ChildProcess> ffprobe =
      startFfmpeg(FfmpegProgram::ffprobe,
                  {"-show_entries",
                   "format=format_long_name,duration:format_tags=major_brand:stream=codec_type,"
                   "codec_name,width,height,r_frame_rate,"
                   "avg_frame_rate,duration,sample_rate,channels:stream_side_data=rotation",
                   "-of", "default", "-i", clipInput(clip)});
  if (!ffprobe) return ffprobe.problem();
  // Far more than the few entries asked for.
  constexpr std::size_t longestOutput = 1 << 20;
  // Read before finish(), since a child blocked on a full pipe could not end.
  const Outcome<std::vector<std::uint8_t>> output = ffprobe->readAll(longestOutput);
  // ffprobe's own complaint comes before a problem with reading its output, as it names the cause.
  if (Check problem = ffprobe->finish()) {
    return Problem{"ffprobe cannot read the clip: " + problem->text};
  }
  if (!output) return Problem{"ffprobe cannot read the clip: " + output.problem().text};
  return readProbe(std::string_view(reinterpret_cast<const char*>(output->data()), output->size()));
}

// A problem here means that ffmpeg did not start. A clip that it cannot decode shows later,
// through the frames' next() and finish().
Outcome<std::unique_ptr<ClipFrames>> openClipFrames(const std::filesystem::path& clip,
                                                    const ClipFacts& facts, const ClipPlan& plan) {
  Outcome<ChildProcess> ffmpeg = startFfmpeg(FfmpegProgram::ffmpeg, frameArguments(clip, plan));
  if (!ffmpeg) return ffmpeg.problem();
  return std::unique_ptr<ClipFrames>(std::make_unique<FfmpegFrames>(std::move(*ffmpeg), facts));
}

Outcome<Bytes> clipSamples(const std::filesystem::path& clip, const ClipSoundTrack& sound,
                           const ClipPlan& plan, PcmFormat format) {
  Outcome<ChildProcess> ffmpeg =
      startFfmpeg(FfmpegProgram::ffmpeg, soundArguments(clip, plan, format));
  if (!ffmpeg) return ffmpeg.problem();
  // The cut's samples and a second more: a sound track longer than its
  // clip says is cut where the frames end.
  const double bytesPerSecond =
      static_cast<double>(format.sampleRate) * format.channels * bytesPerSample;
  // At 44,100 Hz in stereo a second takes 44,100 * 2 * 2 = 176,400 bytes, so a cut of 10 s may
  // give up to 11 * 176,400 = 1,940,400 bytes.
  const auto expected = static_cast<std::size_t>(std::ceil((plan.seconds + 1) * bytesPerSecond));
  Outcome<Bytes> samples = ffmpeg->readAll(expected);
  // Ended before either result is looked at, so that ffmpeg's complaint is told rather than the
  // read's problem.
  const Check complaint = ffmpeg->finish();
  const std::string codec = codecName(sound.codec);
  if (complaint) {
    return Problem{"ffmpeg cannot decode the clip's " + codec + " sound: " + complaint->text};
  }
  if (!samples) return Problem{"the clip's " + codec + " sound runs past its end"};
  return samples;
}

}  // namespace tamrivo::tool
