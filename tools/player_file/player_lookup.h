#pragma once
// The player's own record lookup, asked the way the player asks it.
#include <array>
#include <cstdint>
#include <filesystem>

#include "payload/locator.h"
#include "tools/foundation/tool_files.h"

namespace tamrivo::tool {

struct PayloadKind {
  const char* marker;    // the player's constant, "---" and the name
  const char* label;     // how messages name the payload
  const char* fileName;  // what extract calls it
  const char* name() const { return marker + markerPrefixLength; }
};

inline constexpr PayloadKind gifKind{gifMarker, "GIF", "animation.gif"};
inline constexpr PayloadKind waveKind{waveMarker, "WAV", "sound.wav"};
inline constexpr PayloadKind midiKind{midiMarker, "MIDI", "tune.mid"};

// The order of the player's start-up lookups.
inline constexpr std::array<const PayloadKind*, 3> lookupOrder = {&midiKind, &waveKind, &gifKind};

// What one lookup finds: the length as findPayload gives it (not positive:
// the player sees no payload) and where the data starts.
struct FoundRecord {
  std::int32_t length = 0;
  std::uint64_t dataOffset = 0;
  bool present() const { return length > 0; }
};

FoundRecord lookUp(const std::filesystem::path& file, const PayloadKind& kind);

// The payload the player would read, left in the file, or the problem when
// the lookup finds none or the file ends before its data does.
Outcome<ByteSource> foundPayload(const std::filesystem::path& file, const PayloadKind& kind);

// The same payload read into memory.
Outcome<Bytes> readFoundPayload(const std::filesystem::path& file, const PayloadKind& kind);

}  // namespace tamrivo::tool
