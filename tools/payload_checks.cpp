/*
 * Checks a stub, a WAV, a MIDI tune or the length of a record before it goes into a player. Each
 * check returns an empty string for a pass and otherwise the reason in words. The checks share no
 * state and need no order among themselves; they look at headers, and stubProblem also searches
 * the whole stub for record heads.
 */
#include "tools/payload_checks.h"

#include <algorithm>
#include <string_view>

namespace tamrivo::tool {

namespace {

bool holdsAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
  return bytes.size() >= at + text.size() &&
         std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Little-endian, with no bounds check: the caller must have shown that at + 1 lies inside bytes.
std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  // The top byte is made unsigned before its shift, as a byte promoted to int could reach the sign
  // bit.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::string hex(std::uint32_t value) {
  constexpr char digits[] = "0123456789abcdef";
  std::string text;
  // Runs at least once, so 0 gives "0x0"; digits come lowest first and go in front.
  do {
    text.insert(text.begin(), digits[value % 16]);
    value /= 16;
  } while (value != 0);
  return "0x" + text;
}

// Where the PE header's fields are, counted from its "PE\0\0" signature.
constexpr std::size_t peOffsetField = 0x3C;
constexpr std::size_t machineField = 4;
constexpr std::size_t optionalHeaderSizeField = 20;
constexpr std::size_t optionalHeaderStart = 24;
constexpr std::size_t subsystemField = 68;  // in the optional header
constexpr std::uint16_t i386Machine = 0x14C;
constexpr std::uint16_t x86_64Machine = 0x8664;
constexpr std::uint16_t guiSubsystem = 2;

std::string peProblem(std::span<const std::uint8_t> stub) {
  if (!holdsAt(stub, 0, "MZ") || stub.size() < peOffsetField + 4) {
    return "it does not start with an MZ header";
  }
  const std::uint64_t pe = le32(stub, peOffsetField);
  // In 64 bits the sum cannot wrap for any 32-bit offset. With pe 128 the field lies at 128 + 24 +
  // 68 = 220, so the stub needs 222 bytes; that test also covers the nearer fields read below.
  const std::uint64_t subsystemAt = pe + optionalHeaderStart + subsystemField;
  if (subsystemAt + 2 > stub.size() || !holdsAt(stub, pe, std::string_view("PE\0\0", 4))) {
    return "no PE header at offset " + std::to_string(pe);
  }
  const std::uint16_t machine = le16(stub, pe + machineField);
  if (machine != i386Machine && machine != x86_64Machine) {
    return "it is for machine " + hex(machine) + ", not i386 or x86-64";
  }
  // The subsystem field ends 70 bytes into the optional header; in a shorter one the bytes there
  // would belong to something else.
  if (le16(stub, pe + optionalHeaderSizeField) < subsystemField + 2) {
    return "its PE optional header is too short to say its subsystem";
  }
  const std::uint16_t subsystem = le16(stub, subsystemAt);
  if (subsystem != guiSubsystem) {
    return "it is no GUI program (subsystem " + std::to_string(subsystem) + ", not 2)";
  }
  return "";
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
    // Finding the chunk's name is enough; its contents are not looked at.
    if (holdsAt(wave, chunk, "fmt ")) return "";
    const std::uint64_t size = le32(wave, chunk + 4);
    // A chunk of size 3 advances 8 + 3 + 1 = 12 bytes. The 64-bit sum lets a huge size end the
    // loop instead of wrapping.
    at += chunkHeaderSize + size + (size & 1);
  }
  return "the WAV sound has no \"fmt \" chunk";
}

std::string stubProblem(std::span<const std::uint8_t> stub) {
  if (std::string problem = peProblem(stub); !problem.empty()) {
    return "the stub is not a Windows GUI program: " + problem;
  }
  for (const PayloadKind* kind : lookupOrder) {
    const std::string head = std::string("*") + kind->name() + ":";
    const auto found = std::search(stub.begin(), stub.end(), head.begin(), head.end());
    if (found != stub.end()) {
      return "the stub holds a \"" + head + "\" record head at offset " +
             std::to_string(found - stub.begin()) +
             ", which the player's lookup would take for a record";
    }
  }
  return "";
}

std::string midiProblem(std::span<const std::uint8_t> midi) {
  return holdsAt(midi, 0, "MThd") ? "" : "not a MIDI tune: it does not start with \"MThd\"";
}

}  // namespace tamrivo::tool
