#include "payload/sound_headers.h"

namespace tamrivo {

namespace {

constexpr std::uint32_t chunkHeaderSize = 8;
constexpr std::uint32_t riffChunksStart = 12;
constexpr std::uint32_t formatFieldsSize = 16;  // up to wBitsPerSample
constexpr std::uint32_t codecFieldsSize = 18;   // with cbSize
constexpr std::uint32_t pcmTag = 1;
// 64 channels play; from 255 on the system's mixer corrupts its heap.
constexpr std::uint32_t mostChannels = 64;
constexpr std::uint32_t midiHeaderFieldsSize = 6;

std::uint32_t le16(const std::uint8_t* at) { return at[0] | std::uint32_t{at[1]} << 8; }
std::uint32_t le32(const std::uint8_t* at) { return le16(at) | le16(at + 2) << 16; }
std::uint32_t be16(const std::uint8_t* at) { return std::uint32_t{at[0]} << 8 | at[1]; }
std::uint32_t be32(const std::uint8_t* at) { return be16(at) << 16 | be16(at + 2); }

bool named(const std::uint8_t* at, const char* name) {
  return le32(at) == le32(reinterpret_cast<const std::uint8_t*>(name));
}

bool formatSound(const std::uint8_t* fields, std::uint32_t size) {
  if (size < formatFieldsSize) return false;
  const std::uint32_t channels = le16(fields + 2);
  if (channels == 0 || channels > mostChannels || le16(fields + 12) == 0) return false;
  return le16(fields) == pcmTag ||
         (size >= codecFieldsSize && codecFieldsSize + le16(fields + 16) <= size);
}

}  // namespace

bool waveHeaderSound(const std::uint8_t* wave, std::uint32_t size) {
  if (size < riffChunksStart || !named(wave, "RIFF") || !named(wave + 8, "WAVE")) return false;
  // Windows looks for the chunks within the RIFF chunk's own length.
  const std::uint32_t riffLength = le32(wave + 4);
  const std::uint32_t end =
      riffLength < size - chunkHeaderSize ? chunkHeaderSize + riffLength : size;
  bool formatSeen = false;
  for (std::uint32_t at = riffChunksStart; at + chunkHeaderSize <= end;) {
    const std::uint8_t* chunk = wave + at;
    const std::uint32_t length = le32(chunk + 4);
    if (length > end - at - chunkHeaderSize) return false;
    if (!formatSeen && named(chunk, "fmt ")) {
      if (!formatSound(chunk + chunkHeaderSize, length)) return false;
      formatSeen = true;
    } else if (formatSeen && named(chunk, "data")) {
      return true;
    }
    at += chunkHeaderSize + length + (length & 1);
  }
  return false;
}

bool midiChunksSound(const std::uint8_t* midi, std::uint32_t size) {
  if (size < chunkHeaderSize + midiHeaderFieldsSize || !named(midi, "MThd")) return false;
  const std::uint32_t headerLength = be32(midi + 4);
  if (headerLength < midiHeaderFieldsSize || headerLength > size - chunkHeaderSize) return false;
  std::uint32_t tracks = be16(midi + 10);
  for (std::uint32_t at = chunkHeaderSize + headerLength; tracks > 0;) {
    if (size - at < chunkHeaderSize) return false;
    const std::uint32_t length = be32(midi + at + 4);
    if (length > size - at - chunkHeaderSize) return false;
    if (named(midi + at, "MTrk")) --tracks;
    at += chunkHeaderSize + length;
  }
  return true;
}

}  // namespace tamrivo
