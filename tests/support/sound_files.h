#pragma once
// Small WAV and MIDI files, chunk by chunk, for tests of the sound checks.
#include <cstdint>
#include <string>

#include "support/byte_strings.h"

namespace tamrivo::testing {

// A RIFF chunk: its four-letter id, the 32-bit little-endian length, the data.
inline Bytes riffChunk(const std::string& id, const Bytes& data) {
  return bytesOf(id) + le32(static_cast<std::uint32_t>(data.size())) + data;
}

// "RIFF", the length of what follows, "WAVE", then the chunks.
inline Bytes riffWave(const Bytes& chunks) {
  return bytesOf("RIFF") + le32(static_cast<std::uint32_t>(4 + chunks.size())) + bytesOf("WAVE") +
         chunks;
}

// The 16 bytes of a "fmt " chunk up to wBitsPerSample.
inline Bytes waveFormatFields(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                              std::uint32_t bytesPerSecond, std::uint16_t blockAlign,
                              std::uint16_t bits) {
  return le16(tag) + le16(channels) + le32(rate) + le32(bytesPerSecond) + le16(blockAlign) +
         le16(bits);
}

// 8-bit mono PCM at 8,000 Hz holding `samples`.
inline Bytes pcmWave(const Bytes& samples) {
  return riffWave(riffChunk("fmt ", waveFormatFields(1, 1, 8000, 8000, 1, 8)) +
                  riffChunk("data", samples));
}

// A MIDI chunk: id, 32-bit big-endian length, data.
inline Bytes midiChunk(const std::string& id, const Bytes& data) {
  return bytesOf(id) + be32(static_cast<std::uint32_t>(data.size())) + data;
}

// "MThd" of format 0 or 1 counting `tracks`, at 96 ticks a quarter note.
inline Bytes midiHeader(std::uint16_t tracks) {
  return midiChunk("MThd", be16(tracks > 1 ? 1 : 0) + be16(tracks) + be16(96));
}

// A format 0 tune whose one track holds `events`.
inline Bytes midiTune(const Bytes& events) { return midiHeader(1) + midiChunk("MTrk", events); }

}  // namespace tamrivo::testing
