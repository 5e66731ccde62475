#pragma once
// A clip's sound as the player's WAV: 16-bit PCM at the clip's own rate up
// to 44.1 kHz, mono or stereo as the clip is, cut where the frames are cut
// so that it starts with frame 0. The system's decoder gives the samples;
// the WAV's chunks around them are written here, with their sizes known.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/clip/clip_decoder.h"
#include "tools/foundation/problem.h"
#include "tools/foundation/tool_files.h"

namespace tamrivo::tool {

inline constexpr int highestSampleRate = 44100;

// The WAV's format for the clip's sound track.
PcmFormat pcmFormatFor(const ClipSoundTrack& sound);

// 16-bit `samples` in `from`'s rate and channels made into `to`'s: mixed
// down to `to`'s channels, resampled between neighbours.
Bytes resampledPcm(std::span<const std::uint8_t> samples, PcmFormat from, PcmFormat to);

// A PCM WAV of `samples`, little-endian 16-bit, interleaved.
Bytes pcmWave(PcmFormat format, std::span<const std::uint8_t> samples);

struct ClipWave {
  Bytes wave;
  std::string description;  // "the clip's AAC sound as PCM WAV, 22,050 Hz, mono, 1.0 s"
};

// The sound of `clip` for the player.
Outcome<ClipWave> clipWave(const std::filesystem::path& clip, const ClipSoundTrack& sound,
                           const ClipPlan& plan);

}  // namespace tamrivo::tool
