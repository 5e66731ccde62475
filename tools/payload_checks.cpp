#include "tools/payload_checks.h"

#include <algorithm>
#include <string_view>

namespace tamrivo::tool {

namespace {

bool holdsAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
  return bytes.size() >= at + text.size() &&
         std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

constexpr std::size_t riffChunksStart = 12;
constexpr std::size_t chunkHeaderSize = 8;

}  // namespace

std::string recordLengthProblem(const PayloadKind& kind, std::uint64_t size) {
  if (size == 0) return std::string("the ") + kind.label + " is empty";
  if (size <= largestRecord) return "";
  return std::string("the ") + kind.label + " is " + std::to_string(size) +
         " bytes; a record holds at most " + std::to_string(largestRecord);
}

std::string waveProblem(std::span<const std::uint8_t> wave) {
  if (!holdsAt(wave, 0, "RIFF") || !holdsAt(wave, 8, "WAVE")) {
    return "not a WAV sound: it does not start with a RIFF/WAVE header";
  }
  // Chunks are padded to an even size.
  for (std::uint64_t at = riffChunksStart; at + chunkHeaderSize <= wave.size();) {
    const auto chunk = static_cast<std::size_t>(at);
    if (holdsAt(wave, chunk, "fmt ")) return "";
    const std::uint64_t size = le32(wave, chunk + 4);
    at += chunkHeaderSize + size + (size & 1);
  }
  return "the WAV sound has no \"fmt \" chunk";
}

std::string midiProblem(std::span<const std::uint8_t> midi) {
  return holdsAt(midi, 0, "MThd") ? "" : "not a MIDI tune: it does not start with \"MThd\"";
}

}  // namespace tamrivo::tool
