#include "tools/sound/wave_file.h"

#include <algorithm>
#include <string_view>

#include "tools/player_file/byte_order.h"
#include "tools/player_file/grouped_number.h"

namespace tamrivo::tool {

namespace {

constexpr std::size_t riffChunksStart = 12;
constexpr std::size_t chunkHeaderSize = 8;
constexpr std::size_t formatFieldsSize = 16;
constexpr std::size_t extraSizeField = 16;  // cbSize, then the extra bytes
// Enough for any codec's extra bytes (MS ADPCM's coefficients are 32).
constexpr std::size_t formatBytesRead = 256;

bool holdsAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
  return bytes.size() >= at + text.size() &&
         std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

struct TagInfo {
  std::uint16_t tag;
  const char* name;
  bool zeroBitsAllowed;  // the format writes wBitsPerSample as 0
};

constexpr TagInfo knownTags[] = {
    {wave_tag::pcm, "PCM", false},
    {wave_tag::msAdpcm, "Microsoft ADPCM", false},
    {wave_tag::ieeeFloat, "IEEE float", false},
    {wave_tag::aLaw, "A-law", false},
    {wave_tag::muLaw, "\xC2\xB5-law", false},
    {wave_tag::imaAdpcm, "IMA ADPCM", false},
    {wave_tag::gsm610, "GSM 6.10", true},
    {wave_tag::mpegLayer3, "MP3", true},
    {wave_tag::extensible, "extensible", false},
};

const TagInfo* tagInfo(std::uint16_t tag) {
  for (const TagInfo& info : knownTags) {
    if (info.tag == tag) return &info;
  }
  return nullptr;
}

std::string tagName(std::uint16_t tag) {
  if (const TagInfo* info = tagInfo(tag)) return info->name;
  constexpr char digits[] = "0123456789ABCDEF";
  char name[] = "format 0x0000";
  for (std::size_t i = 0; i < 4; ++i) name[9 + i] = digits[tag >> (12 - 4 * i) & 0xF];
  return name;
}

WaveFormat formatOf(std::span<const std::uint8_t> fields) {
  WaveFormat format;
  format.tag = littleEndian16(fields, 0);
  format.channels = littleEndian16(fields, 2);
  format.sampleRate = littleEndian32(fields, 4);
  format.bytesPerSecond = littleEndian32(fields, 8);
  format.blockAlign = littleEndian16(fields, 12);
  format.bitsPerSample = littleEndian16(fields, 14);
  if (fields.size() >= extraSizeField + 2) {
    const std::size_t extraSize = littleEndian16(fields, extraSizeField);
    const auto extra = fields.subspan(extraSizeField + 2);
    format.extra.assign(extra.begin(), extra.begin() + static_cast<std::ptrdiff_t>(
                                                           std::min(extraSize, extra.size())));
  }
  return format;
}

Problem formatProblem(const WaveFormat& format, const std::string& what) {
  return {"the WAV sound's " + tagName(format.tag) + " format " + what};
}

// A rule of a codec's format: `value` must be `needed`.
Check expect(const WaveFormat& format, const char* field, std::uint32_t value,
             std::uint32_t needed) {
  if (value == needed) return std::nullopt;
  return formatProblem(
      format, "has " + std::to_string(value) + " for " + field + ", not " + std::to_string(needed));
}

// The samples per block that ADPCM formats give in their extra bytes must
// be what their block size holds.
Check samplesPerBlockRule(const WaveFormat& format, std::uint32_t held) {
  if (format.extra.size() < 2) return std::nullopt;
  return expect(format, "samples per block", littleEndian16(format.extra, 0), held);
}

bool isMpegSampleRate(std::uint32_t rate) {
  for (std::uint32_t base : {44100u, 48000u, 32000u}) {
    if (rate == base || rate == base / 2 || rate == base / 4) return true;
  }
  return false;
}

// What a format tag asks beyond fields that are not 0.
Check tagRules(const WaveFormat& format) {
  const std::uint32_t channels = format.channels;
  switch (format.tag) {
    case wave_tag::ieeeFloat:
      if (format.bitsPerSample != 32 && format.bitsPerSample != 64) {
        return formatProblem(format, "has " + std::to_string(format.bitsPerSample) +
                                         " bits per sample, not 32 or 64");
      }
      return expect(format, "block align", format.blockAlign, channels * format.bitsPerSample / 8);
    case wave_tag::aLaw:
    case wave_tag::muLaw:
      if (Check problem = expect(format, "bits per sample", format.bitsPerSample, 8)) {
        return problem;
      }
      return expect(format, "block align", format.blockAlign, channels);
    case wave_tag::imaAdpcm:
      if (Check problem = expect(format, "bits per sample", format.bitsPerSample, 4)) {
        return problem;
      }
      // A 4-byte header per channel, then 4-byte words per channel in turn.
      if (format.blockAlign <= 4 * channels || format.blockAlign % (4 * channels) != 0) {
        return formatProblem(format, "has a block align of " + std::to_string(format.blockAlign) +
                                         ", not a multiple of 4 bytes per channel");
      }
      return samplesPerBlockRule(format, (format.blockAlign - 4 * channels) * 2 / channels + 1);
    case wave_tag::msAdpcm:
      if (Check problem = expect(format, "bits per sample", format.bitsPerSample, 4)) {
        return problem;
      }
      // A 7-byte header per channel holds the first two samples.
      if (format.blockAlign < 7 * channels) {
        return formatProblem(format, "has a block align of " + std::to_string(format.blockAlign) +
                                         ", less than its 7-byte header per channel");
      }
      return samplesPerBlockRule(format, (format.blockAlign - 7 * channels) * 2 / channels + 2);
    case wave_tag::gsm610:
      if (Check problem = expect(format, "channels", channels, 1)) return problem;
      if (Check problem = expect(format, "block align", format.blockAlign, 65)) return problem;
      return samplesPerBlockRule(format, 320);
    case wave_tag::mpegLayer3:
      if (channels > 2) {
        return formatProblem(format, "has " + std::to_string(channels) + " channels, not 1 or 2");
      }
      if (!isMpegSampleRate(format.sampleRate)) {
        return formatProblem(
            format, "has a sample rate of " + grouped(format.sampleRate) + " Hz, which no MP3 has");
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

Check formatChunkProblem(std::span<const std::uint8_t> fields, std::uint64_t size) {
  if (fields.size() < formatFieldsSize) {
    return Problem{"the WAV sound's \"fmt \" chunk is " + std::to_string(size) +
                   " bytes, too short for its fields"};
  }
  const WaveFormat format = formatOf(fields);
  const TagInfo* info = tagInfo(format.tag);
  const bool zeroBitsAllowed = !info || info->zeroBitsAllowed;
  const struct {
    const char* name;
    std::uint32_t value;
    bool mayBeZero;
  } rules[] = {{"channels", format.channels, false},
               {"sample rate", format.sampleRate, false},
               {"block align", format.blockAlign, false},
               {"bits per sample", format.bitsPerSample, zeroBitsAllowed}};
  for (const auto& rule : rules) {
    if (rule.value == 0 && !rule.mayBeZero) {
      return Problem{std::string("the WAV sound's format has 0 for ") + rule.name};
    }
  }
  return tagRules(format);
}

std::string channelWords(std::uint16_t channels) {
  if (channels == 1) return "mono";
  if (channels == 2) return "stereo";
  return std::to_string(channels) + " channels";
}

// "4.5 s", "12 s", "3 min 12 s".
std::string durationWords(std::uint64_t tenths) {
  if (tenths < 100) return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
  const std::uint64_t seconds = (tenths + 5) / 10;
  if (seconds < 60) return std::to_string(seconds) + " s";
  return grouped(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

// Tenths of a second of sound, to the nearest: from the sample count where
// the format says it, else from the bytes.
std::uint64_t tenthsOf(const WaveSound& sound) {
  const WaveFormat& format = sound.format;
  const auto rounded = [](std::uint64_t count, std::uint64_t perSecond) {
    return perSecond == 0 ? 0 : (count * 10 + perSecond / 2) / perSecond;
  };
  if (format.tag == wave_tag::pcm) {
    return rounded(sound.dataBytes / format.blockAlign, format.sampleRate);
  }
  if (sound.factSamples) return rounded(*sound.factSamples, format.sampleRate);
  return rounded(sound.dataBytes, format.bytesPerSecond);
}

}  // namespace

Outcome<WaveSound> readWave(const ByteSource& wave) {
  const Bytes header = wave.read(0, riffChunksStart);
  if (!holdsAt(header, 0, "RIFF") || !holdsAt(header, 8, "WAVE")) {
    return Problem{"not a WAV sound: it does not start with a RIFF/WAVE header"};
  }
  if (chunkHeaderSize + std::uint64_t{littleEndian32(header, 4)} > wave.size()) {
    return Problem{"the WAV sound's RIFF chunk runs past the end of the file"};
  }
  WaveSound sound;
  Check formatProblem = Problem{"the WAV sound has no \"fmt \" chunk"};
  // Only the chunk headers and the small chunks are read. Chunks are padded
  // to an even size.
  for (std::uint64_t at = riffChunksStart; at + chunkHeaderSize <= wave.size();) {
    const Bytes chunk = wave.read(at, chunkHeaderSize);
    const std::uint64_t size =
        chunk.size() == chunkHeaderSize ? littleEndian32(chunk, 4) : wave.size();
    if (at + chunkHeaderSize + size > wave.size()) {
      return Problem{"the WAV sound's chunk at offset " + std::to_string(at) +
                     " runs past the end of the file"};
    }
    const auto small = [&](std::size_t most) {
      return wave.read(at + chunkHeaderSize,
                       static_cast<std::size_t>(std::min<std::uint64_t>(size, most)));
    };
    if (holdsAt(chunk, 0, "fmt ")) {
      const Bytes fields = small(formatBytesRead);
      formatProblem = formatChunkProblem(fields, size);
      if (!formatProblem) sound.format = formatOf(fields);
    } else if (holdsAt(chunk, 0, "data")) {
      sound.dataBytes = size;
    } else if (holdsAt(chunk, 0, "fact") && size >= 4) {
      sound.factSamples = littleEndian32(small(4), 0);
    }
    at += chunkHeaderSize + size + (size & 1);
  }
  if (formatProblem) return *formatProblem;
  return sound;
}

Check waveProblem(const ByteSource& wave) {
  const Outcome<WaveSound> sound = readWave(wave);
  if (!sound) return sound.problem();
  return std::nullopt;
}

std::string describeWave(const WaveSound& sound) {
  const WaveFormat& format = sound.format;
  std::string kind = format.tag == wave_tag::pcm
                         ? "PCM WAV, " + std::to_string(format.bitsPerSample) + "-bit"
                         : tagName(format.tag) + " in WAV";
  const std::uint64_t bitsPerSecond = format.tag == wave_tag::pcm
                                          ? std::uint64_t{format.sampleRate} * format.blockAlign * 8
                                          : std::uint64_t{format.bytesPerSecond} * 8;
  return kind + ", " + grouped(format.sampleRate) + " Hz " + channelWords(format.channels) + ", " +
         grouped((bitsPerSecond + 500) / 1000) + " kbit/s, " + durationWords(tenthsOf(sound));
}

}  // namespace tamrivo::tool
