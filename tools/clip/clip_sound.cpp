/*
 * Makes a WAV of a clip's sound track in memory. clipWave chooses the format with pcmFormatFor,
 * has clipSamples decode to it, and puts the header before the samples with pcmWave. The format
 * asked of the decoder and the one in the header must be the same, or the sound plays at the wrong
 * speed. resampledPcm stands apart from that path and converts samples between two formats.
 */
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

// Lowers but never raises: 48,000 Hz with 6 channels becomes 44,100 Hz stereo, and 22,050 Hz mono
// stays as it is.
PcmFormat pcmFormatFor(const ClipSoundTrack& sound) {
  return {std::min(sound.sampleRate, highestSampleRate), std::min(sound.channels, 2)};
}

Bytes resampledPcm(std::span<const std::uint8_t> samples, PcmFormat from, PcmFormat to) {
  const auto sampleAt = [&](std::size_t frame, int channel) {
    const std::size_t at =
        (frame * static_cast<std::size_t>(from.channels) + static_cast<std::size_t>(channel)) *
        bytesPerSample;
    // Low byte first. The cast to 16 bits brings back the sign: bytes FF FF are 65535 as an int
    // and -1 as a sample.
    return static_cast<double>(static_cast<std::int16_t>(samples[at] | samples[at + 1] << 8));
  };
  // A channel of `to` at a frame of `from`: stereo keeps the first two,
  // mono is the average of them all.
  const auto mixed = [&](std::size_t frame, int channel) {
    // A mono source has no second channel, so both sides of a stereo result take its only one.
    if (to.channels > 1) return sampleAt(frame, std::min(channel, from.channels - 1));
    double sum = 0;
    for (int each = 0; each < from.channels; ++each) sum += sampleAt(frame, each);
    return sum / from.channels;
  };
  const std::size_t frames =
      samples.size() / bytesPerSample / static_cast<std::size_t>(from.channels);
  const auto length =
      static_cast<std::size_t>(static_cast<double>(frames) * to.sampleRate / from.sampleRate);
  Bytes out;
  out.reserve(length * static_cast<std::size_t>(to.channels) * bytesPerSample);
  // Without a whole frame of input `length` is 0 and the loop is skipped, so `frames - 1` below
  // cannot wrap.
  for (std::size_t frame = 0; frame < length; ++frame) {
    // Worked out afresh for each frame, so no error adds up. From 48,000 to 44,100 Hz, frame 100
    // lies at 108.84: 0.16 of frame 108 and 0.84 of frame 109. At the end the last frame is its
    // own neighbour.
    const double position = static_cast<double>(frame) * from.sampleRate / to.sampleRate;
    const auto before = std::min(static_cast<std::size_t>(position), frames - 1);
    const std::size_t after = std::min(before + 1, frames - 1);
    const double weight = position - static_cast<double>(before);
    for (int channel = 0; channel < to.channels; ++channel) {
      const double value = mixed(before, channel) * (1 - weight) + mixed(after, channel) * weight;
      putLittleEndian(out,
                      static_cast<std::uint16_t>(static_cast<std::int16_t>(
                          std::clamp(std::lround(value), -32768L, 32767L))),
                      bytesPerSample);
    }
  }
  return out;
}

Bytes pcmWave(PcmFormat format, std::span<const std::uint8_t> samples) {
  const auto blockAlign = static_cast<std::uint32_t>(format.channels * bytesPerSample);
  // Bytes that do not fill a block are dropped: 10 bytes of stereo give 8.
  const auto dataSize = static_cast<std::uint32_t>(samples.size() - samples.size() % blockAlign);
  constexpr std::size_t headerSize = 44;
  Bytes wave;
  wave.reserve(headerSize + dataSize);
  putText(wave, "RIFF");
  // The RIFF size leaves out the first 8 bytes, the tag and the size itself.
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
  // The fields above come to exactly 44 bytes, so this only adds room for the samples behind them.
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
  // Counted in whole tenths from the samples received, not from the plan: 44,100 bytes at 22,050
  // Hz mono give 10, shown as "1.0".
  const std::size_t seconds10 = static_cast<std::size_t>(
      std::llround(static_cast<double>(samples->size()) / bytesPerSecond * 10));
  return ClipWave{pcmWave(format, *samples),
                  "the clip's " + codec + " sound as PCM WAV, " +
                      grouped(static_cast<std::uint64_t>(format.sampleRate)) + " Hz, " +
                      (format.channels == 1 ? "mono" : "stereo") + ", " +
                      std::to_string(seconds10 / 10) + "." + std::to_string(seconds10 % 10) + " s"};
}

}  // namespace tamrivo::tool
