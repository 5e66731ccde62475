#include "tools/sound/wave_file.h"

#include <algorithm>
#include <string_view>

#include "base/content_kind.h"
#include "tools/foundation/byte_order.h"
#include "tools/foundation/grouped_number.h"

namespace tamrivo::tool {

namespace {

constexpr std::size_t riffChunksStart = 12;
constexpr std::size_t chunkHeaderSize = 8;
constexpr std::size_t formatFieldsSize = 16;
constexpr std::size_t extraSizeField = 16;  // cbSize, then the extra bytes
// Enough for any codec's extra bytes (MS ADPCM's coefficients are 32).
constexpr std::size_t formatBytesRead = 256;
constexpr std::uint32_t mostChannels = 64;

std::string tagName(std::uint16_t tag);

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

// Whole samples side by side: one per channel in each block.
Check pcmRules(const WaveFormat& format) {
  return expect(format, "block align", format.blockAlign,
                std::uint32_t{format.channels} * ((format.bitsPerSample + 7u) / 8));
}

Check ieeeFloatRules(const WaveFormat& format) {
  if (format.bitsPerSample != 32 && format.bitsPerSample != 64) {
    return formatProblem(
        format, "has " + std::to_string(format.bitsPerSample) + " bits per sample, not 32 or 64");
  }
  return pcmRules(format);
}

// A-law and µ-law: a byte per sample.
Check g711Rules(const WaveFormat& format) {
  if (Check problem = expect(format, "bits per sample", format.bitsPerSample, 8)) return problem;
  return expect(format, "block align", format.blockAlign, format.channels);
}

Check imaAdpcmRules(const WaveFormat& format) {
  const std::uint32_t channels = format.channels;
  if (Check problem = expect(format, "bits per sample", format.bitsPerSample, 4)) return problem;
  // A 4-byte header per channel, then 4-byte words per channel in turn.
  if (format.blockAlign <= 4 * channels || format.blockAlign % (4 * channels) != 0) {
    return formatProblem(format, "has a block align of " + std::to_string(format.blockAlign) +
                                     ", not a multiple of 4 bytes per channel");
  }
  return samplesPerBlockRule(format, (format.blockAlign - 4 * channels) * 2 / channels + 1);
}

Check msAdpcmRules(const WaveFormat& format) {
  const std::uint32_t channels = format.channels;
  if (Check problem = expect(format, "bits per sample", format.bitsPerSample, 4)) return problem;
  // A 7-byte header per channel holds the first two samples.
  if (format.blockAlign < 7 * channels) {
    return formatProblem(format, "has a block align of " + std::to_string(format.blockAlign) +
                                     ", less than its 7-byte header per channel");
  }
  return samplesPerBlockRule(format, (format.blockAlign - 7 * channels) * 2 / channels + 2);
}

Check gsm610Rules(const WaveFormat& format) {
  if (Check problem = expect(format, "channels", format.channels, 1)) return problem;
  if (Check problem = expect(format, "block align", format.blockAlign, 65)) return problem;
  return samplesPerBlockRule(format, 320);
}

Check mp3Rules(const WaveFormat& format) {
  if (format.channels > 2) {
    return formatProblem(format,
                         "has " + std::to_string(format.channels) + " channels, not 1 or 2");
  }
  if (!isMpegSampleRate(format.sampleRate)) {
    return formatProblem(
        format, "has a sample rate of " + grouped(format.sampleRate) + " Hz, which no MP3 has");
  }
  return std::nullopt;
}

Check noRules(const WaveFormat&) { return std::nullopt; }

// Windows reads cbSize, and the codec bytes it counts, for every format but
// PCM; some codecs need an exact count.
constexpr int cbSizeUnread = -1;
constexpr int anyCbSize = -2;

// What Windows' PlaySound can open, one row per format tag. For every tag:
// channels from 1 to 64 (from 255 channels on the system's mixer corrupts
// its heap), and a sample rate and block align that are not 0. A tag not in
// the table takes the last row: the installed codecs decide.
struct TagRules {
  std::uint16_t tag;
  const char* name;
  bool zeroBitsAllowed;     // the format writes wBitsPerSample as 0
  int cbSize;               // cbSizeUnread, anyCbSize, or the size of the codec's own fields
  const char* codecFields;  // the structure those fields complete
  Check (*rules)(const WaveFormat&);
};

constexpr TagRules tagTable[] = {
    {wave_tag::pcm, "PCM", false, cbSizeUnread, "", pcmRules},
    {wave_tag::msAdpcm, "Microsoft ADPCM", false, anyCbSize, "", msAdpcmRules},
    {wave_tag::ieeeFloat, "IEEE float", false, anyCbSize, "", ieeeFloatRules},
    {wave_tag::aLaw, "A-law", false, anyCbSize, "", g711Rules},
    {wave_tag::muLaw, "\xC2\xB5-law", false, anyCbSize, "", g711Rules},
    {wave_tag::imaAdpcm, "IMA ADPCM", false, anyCbSize, "", imaAdpcmRules},
    {wave_tag::gsm610, "GSM 6.10", true, anyCbSize, "", gsm610Rules},
    {wave_tag::mpegLayer3, "MP3", true, 12, "MPEGLAYER3WAVEFORMAT", mp3Rules},
    {wave_tag::extensible, "extensible", false, 22, "WAVEFORMATEXTENSIBLE", pcmRules},
};
constexpr TagRules otherTag = {0, nullptr, true, anyCbSize, "", noRules};

const TagRules& rulesOf(std::uint16_t tag) {
  for (const TagRules& rules : tagTable) {
    if (rules.tag == tag) return rules;
  }
  return otherTag;
}

std::string tagName(std::uint16_t tag) {
  if (const char* name = rulesOf(tag).name) return name;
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

Check zeroFieldProblem(const WaveFormat& format, bool zeroBitsAllowed) {
  const struct {
    const char* name;
    std::uint32_t value;
    bool mayBeZero;
  } fields[] = {{"channels", format.channels, false},
                {"sample rate", format.sampleRate, false},
                {"block align", format.blockAlign, false},
                {"bits per sample", format.bitsPerSample, zeroBitsAllowed}};
  for (const auto& field : fields) {
    if (field.value == 0 && !field.mayBeZero) {
      return Problem{std::string("the WAV sound's format has 0 for ") + field.name};
    }
  }
  return std::nullopt;
}

// cbSize and the codec bytes it counts, within the chunk of `size` bytes.
Check codecBytesProblem(const WaveFormat& format, const TagRules& rules,
                        std::span<const std::uint8_t> fields, std::uint64_t size) {
  if (rules.cbSize == cbSizeUnread) return std::nullopt;
  if (size < extraSizeField + 2) {
    return formatProblem(format, "has a " + std::to_string(size) +
                                     "-byte \"fmt \" chunk without the cbSize field that Windows "
                                     "reads for it");
  }
  const std::uint32_t cbSize = littleEndian16(fields, extraSizeField);
  if (rules.cbSize != anyCbSize && cbSize != static_cast<std::uint32_t>(rules.cbSize)) {
    return formatProblem(format, "has " + std::to_string(cbSize) + " for cbSize, not the " +
                                     std::to_string(rules.cbSize) + " of its " + rules.codecFields);
  }
  if (extraSizeField + 2 + cbSize > size) {
    return formatProblem(format, "counts " + std::to_string(cbSize) +
                                     " codec bytes (cbSize), more than its \"fmt \" chunk holds");
  }
  return std::nullopt;
}

Check formatChunkProblem(std::span<const std::uint8_t> fields, std::uint64_t size) {
  if (fields.size() < formatFieldsSize) {
    return Problem{"the WAV sound's \"fmt \" chunk is " + std::to_string(size) +
                   " bytes, too short for its fields"};
  }
  const WaveFormat format = formatOf(fields);
  const TagRules& rules = rulesOf(format.tag);
  if (Check problem = zeroFieldProblem(format, rules.zeroBitsAllowed)) return problem;
  if (format.channels > mostChannels) {
    return Problem{"the WAV sound's format has " + grouped(format.channels) +
                   " channels; Windows plays at most " + std::to_string(mostChannels)};
  }
  if (Check problem = codecBytesProblem(format, rules, fields, size)) return problem;
  return rules.rules(format);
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
  if (contentKindOf(header) != ContentKind::wave) {
    return Problem{"not a WAV sound: it does not start with a RIFF/WAVE header"};
  }
  // Windows looks for the chunks within the RIFF chunk, as long as it says:
  // what follows it (an ID3 tag, say) is no part of the sound.
  const std::uint64_t riffEnd = chunkHeaderSize + std::uint64_t{littleEndian32(header, 4)};
  if (riffEnd > wave.size()) {
    return Problem{"the WAV sound's RIFF chunk runs past the end of the file"};
  }
  WaveSound sound;
  bool formatRead = false;
  bool dataFound = false;
  // Only the chunk headers and the small chunks are read. Chunks are padded
  // to an even size. Windows takes the first "fmt " chunk, then the first
  // "data" chunk after it.
  for (std::uint64_t at = riffChunksStart; at + chunkHeaderSize <= riffEnd;) {
    const Bytes chunk = wave.read(at, chunkHeaderSize);
    const std::uint64_t size = chunk.size() == chunkHeaderSize ? littleEndian32(chunk, 4) : riffEnd;
    if (at + chunkHeaderSize + size > riffEnd) {
      if (dataFound) break;  // past what Windows reads
      return Problem{"the WAV sound's chunk at offset " + std::to_string(at) +
                     " runs past the end of its RIFF chunk"};
    }
    const auto small = [&](std::size_t most) {
      return wave.read(at + chunkHeaderSize,
                       static_cast<std::size_t>(std::min<std::uint64_t>(size, most)));
    };
    if (holdsAt(chunk, 0, "fmt ") && !formatRead) {
      const Bytes fields = small(formatBytesRead);
      if (Check problem = formatChunkProblem(fields, size)) return *problem;
      sound.format = formatOf(fields);
      formatRead = true;
    } else if (holdsAt(chunk, 0, "data") && formatRead && !dataFound) {
      sound.dataBytes = size;
      dataFound = true;
    } else if (holdsAt(chunk, 0, "fact") && size >= 4) {
      sound.factSamples = littleEndian32(small(4), 0);
    }
    at += chunkHeaderSize + size + (size & 1);
  }
  if (!formatRead) return Problem{"the WAV sound has no \"fmt \" chunk"};
  if (!dataFound) return Problem{"the WAV sound has no \"data\" chunk after its \"fmt \" chunk"};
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
