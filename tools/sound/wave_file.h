#pragma once
// A WAV sound as the player hands it to Windows: RIFF/WAVE chunks, a "fmt "
// chunk consistent for its format tag (PCM, or data for a codec such as
// MP3 or ADPCM), read from chunk headers and fields alone, wherever the
// sound lies.
#include <cstdint>
#include <optional>
#include <string>

#include "tools/foundation/byte_source.h"
#include "tools/foundation/problem.h"

namespace tamrivo::tool {

// Format tags of the "fmt " chunk.
namespace wave_tag {
inline constexpr std::uint16_t pcm = 0x0001;
inline constexpr std::uint16_t msAdpcm = 0x0002;
inline constexpr std::uint16_t ieeeFloat = 0x0003;
inline constexpr std::uint16_t aLaw = 0x0006;
inline constexpr std::uint16_t muLaw = 0x0007;
inline constexpr std::uint16_t imaAdpcm = 0x0011;
inline constexpr std::uint16_t gsm610 = 0x0031;
inline constexpr std::uint16_t mpegLayer3 = 0x0055;
inline constexpr std::uint16_t extensible = 0xFFFE;
}  // namespace wave_tag

struct WaveFormat {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t bytesPerSecond = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  Bytes extra;  // what follows the size of the extra bytes (cbSize)
};

struct WaveSound {
  WaveFormat format;
  std::uint64_t dataBytes = 0;
  std::optional<std::uint32_t> factSamples;  // per channel, from the "fact" chunk
};

// The sound's format and sizes, or why Windows' PlaySound could not open it:
// not RIFF/WAVE, a chunk past the end of the RIFF chunk, no "fmt " chunk or
// a first one whose fields break its tag's rules (wave_file.cpp's table), or
// no "data" chunk after it. Bytes after the RIFF chunk are no part of it.
Outcome<WaveSound> readWave(const ByteSource& wave);
Check waveProblem(const ByteSource& wave);

// "MP3 in WAV, 44,100 Hz stereo, 128 kbit/s, 3 min 12 s", and the like.
std::string describeWave(const WaveSound& sound);

}  // namespace tamrivo::tool
