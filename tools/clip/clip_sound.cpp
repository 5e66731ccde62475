#include "tools/clip/clip_sound.h"

#include <algorithm>
#include <cmath>

#include "tools/foundation/byte_order.h"
#include "tools/foundation/grouped_number.h"
#include "tools/sound/wave_file.h"

namespace tamrivo::tool {

namespace {

constexpr int bytesPerSample = 2;

void putText(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

PcmFormat pcmFormatFor(const ClipSoundTrack& sound) {
  return {std::min(sound.sampleRate, highestSampleRate), std::min(sound.channels, 2)};
}

Bytes pcmWave(PcmFormat format, std::span<const std::uint8_t> samples) {
  const auto blockAlign = static_cast<std::uint32_t>(format.channels * bytesPerSample);
  const auto dataSize = static_cast<std::uint32_t>(samples.size() - samples.size() % blockAlign);
  constexpr std::size_t headerSize = 44;
  Bytes wave;
  wave.reserve(headerSize + dataSize);
  putText(wave, "RIFF");
  putLittleEndian(wave, headerSize - 8 + dataSize, 4);
  putText(wave, "WAVE");
  putText(wave, "fmt ");
  putLittleEndian(wave, 16, 4);
  putLittleEndian(wave, wave_tag::pcm, 2);
  putLittleEndian(wave, static_cast<std::uint32_t>(format.channels), 2);
  putLittleEndian(wave, static_cast<std::uint32_t>(format.sampleRate), 4);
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
  const Outcome<Bytes> samples = clipSamples(clip, sound, plan, format);
  if (!samples) return samples.problem();
  const double bytesPerSecond =
      static_cast<double>(format.sampleRate) * format.channels * bytesPerSample;
  const std::string codec = codecName(sound.codec);
  const std::size_t seconds10 = static_cast<std::size_t>(
      std::llround(static_cast<double>(samples->size()) / bytesPerSecond * 10));
  return ClipWave{pcmWave(format, *samples),
                  "the clip's " + codec + " sound as PCM WAV, " +
                      grouped(static_cast<std::uint64_t>(format.sampleRate)) + " Hz, " +
                      (format.channels == 1 ? "mono" : "stereo") + ", " +
                      std::to_string(seconds10 / 10) + "." + std::to_string(seconds10 % 10) + " s"};
}

}  // namespace tamrivo::tool
