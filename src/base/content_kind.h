#pragma once
// Files told apart by their first bytes, never by their names: the one
// table of the signatures of what a player carries or is made from.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tamrivo {

enum class ContentKind {
  gif,
  webp,  // animated or still
  png,   // APNG or still
  wave,
  midi,
  // An MP3 that starts with its ID3 tag; one that starts at a frame is told
  // by its frame header, which only the sound's reader knows.
  mp3,
  // A video clip, which the tool decodes through the system's own decoders:
  // an ISO media file (MP4, MOV, M4V) by its ftyp box, WebM or Matroska by
  // its EBML header, or an AVI.
  clip,
};

// How many first bytes contentKindOf needs.
inline constexpr std::size_t contentKindBytes = 12;

// Whether `bytes` holds `pattern` at `at`; a '.' in the pattern stands for any byte.
bool holdsAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view pattern);

// The kind that a file's first bytes name; none for another file.
std::optional<ContentKind> contentKindOf(std::span<const std::uint8_t> start);

}  // namespace tamrivo
