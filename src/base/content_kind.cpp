/*
 * Finds a file's kind by comparing its first bytes with a table of patterns; the first row that
 * matches wins. A start shorter than a pattern cannot match it, so four bytes can name MIDI but
 * not WebP.
 */
#include "base/content_kind.h"

#include <algorithm>

namespace tamrivo {

namespace {

struct Signature {
  std::string_view pattern;
  ContentKind kind;
};

constexpr Signature signatures[] = {
    {"GIF87a", ContentKind::gif},
    {"GIF89a", ContentKind::gif},
    {"RIFF....WEBP", ContentKind::webp},
    {"\x89PNG\r\n\x1A\n", ContentKind::png},
    {"RIFF....WAVE", ContentKind::wave},
    {"MThd", ContentKind::midi},
    {"ID3", ContentKind::mp3},
    {"....ftyp", ContentKind::clip},
    {"\x1A\x45\xDF\xA3", ContentKind::clip},
    {"RIFF....AVI ", ContentKind::clip},
};

}  // namespace

bool holdsAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view pattern) {
  // Subtracting after the first test cannot wrap, as at + pattern.size() could.
  if (at > bytes.size() || bytes.size() - at < pattern.size()) return false;
  return std::equal(pattern.begin(), pattern.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char expected, std::uint8_t byte) {
                      // Where char is signed, 0x89 would be -119 without the cast and never equal
                      // the byte 137.
                      return expected == '.' || static_cast<std::uint8_t>(expected) == byte;
                    });
}

std::optional<ContentKind> contentKindOf(std::span<const std::uint8_t> start) {
  for (const Signature& signature : signatures) {
    if (holdsAt(start, 0, signature.pattern)) return signature.kind;
  }
  return std::nullopt;
}

}  // namespace tamrivo
