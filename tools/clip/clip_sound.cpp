/*
 * Decodes the planned stretch of a clip's sound and wraps it as a WAV in memory. pcmFormatFor
 * settles the rate and channels, soundArguments has ffmpeg deliver just that, and pcmWave writes
 * the same figures into the header. The three have to agree, also on 16-bit samples, or the sound
 * would play at the wrong speed or as noise. clipWave runs them in order and adds a line for the
 * report.
 */
#include "tools/clip/clip_sound.h"

#include <algorithm>
#include <cmath>

#include "tools/clip/ffmpeg_command.h"
#include "tools/foundation/byte_order.h"
#include "tools/foundation/grouped_number.h"
#include "tools/sound/wave_file.h"

namespace tamrivo::tool {

namespace {

constexpr int bytesPerSample = 2;

void putText(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

PcmFormat pcmFormatFor(const ClipSoundTrack& sound) {
  // Lowers but does not raise: 48,000 Hz with 6 channels becomes 44,100 Hz stereo, while 22,050 Hz
  // mono stays as it is.
  return {std::min(sound.sampleRate, highestSampleRate), std::min(sound.channels, 2)};
}

std::vector<std::string> soundArguments(const std::filesystem::path& clip, const ClipPlan& plan,
                                        PcmFormat format) {
  // -ss and -t take the same cut as the frames do, which keeps sound and picture together.
  return {"-ss",     std::to_string(plan.from),
          "-t",      std::to_string(plan.seconds),
          "-i",      clipInput(clip),
          "-map",    "0:a:0",
          "-ac",     std::to_string(format.channels),
          "-ar",     std::to_string(format.sampleRate),
          "-f",      "s16le",
          "-acodec", "pcm_s16le",
          "pipe:1"};
}

Bytes pcmWave(PcmFormat format, std::span<const std::uint8_t> samples) {
  const auto blockAlign = static_cast<std::uint32_t>(format.channels * bytesPerSample);
  // Drops an unfinished block at the end: 1003 bytes of stereo, 4 to a block, become 1000. The
  // format needs at least one channel, or this would divide by zero. The size also comes out even,
  // so the chunk needs no padding byte.
  const auto dataSize = static_cast<std::uint32_t>(samples.size() - samples.size() % blockAlign);
  constexpr std::size_t headerSize = 44;
  Bytes wave;
  wave.reserve(headerSize + dataSize);
  putText(wave, "RIFF");
  // A RIFF size leaves out the 8 bytes of its own name and size: 1000 bytes of samples give 1036.
  putLittleEndian(wave, headerSize - 8 + dataSize, 4);
  putText(wave, "WAVE");
  putText(wave, "fmt ");
  putLittleEndian(wave, 16, 4);
  putLittleEndian(wave, wave_tag::pcm, 2);
  putLittleEndian(wave, static_cast<std::uint32_t>(format.channels), 2);
  putLittleEndian(wave, static_cast<std::uint32_t>(format.sampleRate), 4);
  // Bytes a second, 176,400 for 44,100 Hz stereo; the block size follows, then the bits of one
  // sample.
  putLittleEndian(wave, static_cast<std::uint32_t>(format.sampleRate) * blockAlign, 4);
  putLittleEndian(wave, blockAlign, 2);
  putLittleEndian(wave, bytesPerSample * 8, 2);
  putText(wave, "data");
  putLittleEndian(wave, dataSize, 4);
  wave.resize(headerSize + dataSize);
  std::copy_n(samples.begin(), dataSize, wave.begin() + headerSize);
  return wave;
}

Outcome<ClipWave> clipWave(const std::filesystem::path& clip, const ClipSoundTrack& sound,
                           const ClipPlan& plan) {
  const PcmFormat format = pcmFormatFor(sound);
  Outcome<ChildProcess> ffmpeg =
      startFfmpeg(FfmpegProgram::ffmpeg, soundArguments(clip, plan, format));
  if (!ffmpeg) return ffmpeg.problem();
  // The cut's samples and a second more: a sound track longer than its
  // clip says is cut where the frames end.
  const double bytesPerSecond =
      static_cast<double>(format.sampleRate) * format.channels * bytesPerSample;
  // The most that is read: 10 s of 44,100 Hz stereo allows 11 times 176,400, or 1,940,400 bytes.
  const auto expected = static_cast<std::size_t>(std::ceil((plan.seconds + 1) * bytesPerSecond));
  const Outcome<Bytes> samples = ffmpeg->readAll(expected);
  const Check complaint = ffmpeg->finish();
  const std::string codec = codecName(sound.codec);
  // Looked at before the samples, so ffmpeg's own complaint wins when both went wrong.
  if (complaint) {
    return Problem{"ffmpeg cannot decode the clip's " + codec + " sound: " + complaint->text};
  }
  if (!samples) return Problem{"the clip's " + codec + " sound runs past its end"};
  // Tenths of a second, counted from the samples that came out and not from the plan: 12.34 s
  // becomes 123 and prints "12.3 s".
  const std::size_t seconds10 = static_cast<std::size_t>(
      std::llround(static_cast<double>(samples->size()) / bytesPerSecond * 10));
  return ClipWave{pcmWave(format, *samples),
                  "the clip's " + codec + " sound as PCM WAV, " +
                      grouped(static_cast<std::uint64_t>(format.sampleRate)) + " Hz, " +
                      (format.channels == 1 ? "mono" : "stereo") + ", " +
                      std::to_string(seconds10 / 10) + "." + std::to_string(seconds10 % 10) + " s"};
}

}  // namespace tamrivo::tool
