/*
 * Walks the chunks of a WAV or MIDI record in memory and accepts it only if the lengths met on the
 * way fit. Each walk keeps its offset within the bytes checked so far and compares a length with
 * what remains, by subtraction, since adding an unchecked 32-bit length could wrap.
 */
#include "payload/sound_headers.h"

#include "base/byte_order.h"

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

// Compares four bytes as one number, so both sides must have four readable bytes.
bool named(const std::uint8_t* at, const char* name) {
  return littleEndian32(at) == littleEndian32(reinterpret_cast<const std::uint8_t*>(name));
}

bool formatSound(const std::uint8_t* fields, std::uint32_t size) {
  if (size < formatFieldsSize) return false;
  const std::uint32_t channels = littleEndian16(fields + 2);
  if (channels == 0 || channels > mostChannels || littleEndian16(fields + 12) == 0) return false;
  // PCM does without the cbSize field. Other formats must hold it and the bytes it counts: a
  // cbSize of 22 needs a chunk of at least 40 bytes.
  return littleEndian16(fields) == pcmTag ||
         (size >= codecFieldsSize && codecFieldsSize + littleEndian16(fields + 16) <= size);
}

}  // namespace

bool waveHeaderSound(const std::uint8_t* wave, std::uint32_t size) {
  if (size < riffChunksStart || !named(wave, "RIFF") || !named(wave + 8, "WAVE")) return false;
  // Windows looks for the chunks within the RIFF chunk's own length.
  const std::uint32_t riffLength = littleEndian32(wave + 4);
  // The RIFF length leaves out its own 8-byte header: 50 in a record of 100 bytes ends the walk at
  // 58. A longer claim is cut to the record's size.
  const std::uint32_t end =
      riffLength < size - chunkHeaderSize ? chunkHeaderSize + riffLength : size;
  bool formatSeen = false;
  for (std::uint32_t at = riffChunksStart; at + chunkHeaderSize <= end;) {
    const std::uint8_t* chunk = wave + at;
    const std::uint32_t length = littleEndian32(chunk + 4);
    if (length > end - at - chunkHeaderSize) return false;
    if (!formatSeen && named(chunk, "fmt ")) {
      if (!formatSound(chunk + chunkHeaderSize, length)) return false;
      formatSeen = true;
    } else if (formatSeen && named(chunk, "data")) {
      return true;
    }
    // RIFF chunks are padded to an even length, so a length of 5 advances by 14.
    at += chunkHeaderSize + length + (length & 1);
  }
  return false;
}

bool midiChunksSound(const std::uint8_t* midi, std::uint32_t size) {
  if (size < chunkHeaderSize + midiHeaderFieldsSize || !named(midi, "MThd")) return false;
  const std::uint32_t headerLength = bigEndian32(midi + 4);
  if (headerLength < midiHeaderFieldsSize || headerLength > size - chunkHeaderSize) return false;
  std::uint32_t tracks = bigEndian16(midi + 10);
  for (std::uint32_t at = chunkHeaderSize + headerLength; tracks > 0;) {
    if (size - at < chunkHeaderSize) return false;
    const std::uint32_t length = bigEndian32(midi + at + 4);
    if (length > size - at - chunkHeaderSize) return false;
    // Chunks of other kinds are stepped over without counting as tracks.
    if (named(midi + at, "MTrk")) --tracks;
    // MIDI chunks have no padding: a length of 5 advances by 13.
    at += chunkHeaderSize + length;
  }
  return true;
}

}  // namespace tamrivo
