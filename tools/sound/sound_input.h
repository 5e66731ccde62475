#pragma once
// The sound a user gives to pack, made into the WAV that the player plays:
// a WAV as it is, an MP3 put into a WAV as it is, and for other kinds of
// sound, recognised by their content, words that say what they are and what
// to do.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/foundation/byte_source.h"
#include "tools/foundation/problem.h"

namespace tamrivo::tool {

struct PlayerSound {
  ByteSource wave;                 // read from the input as it is written
  std::string description;         // "MP3 in WAV, 44,100 Hz stereo, ..."
  std::vector<std::string> notes;  // what was left out of an MP3, and why
  std::vector<std::string> warnings;
};

Outcome<PlayerSound> soundForPlayer(const ByteSource& input);

// Enough of the start to tell the kinds apart (an Ogg page's segment table
// comes before its first packet).
inline constexpr std::size_t soundKindBytes = 27 + 255 + 16;

// Whether the first bytes say MP3: an ID3v2 tag or an MPEG audio frame header.
bool startsAsMp3(std::span<const std::uint8_t> start);

// What a sound that the player cannot take is, by its first bytes, with the
// way forward; none for a WAV, an MP3 or something unknown.
Check otherSoundKind(std::span<const std::uint8_t> start);

// The name of a kind of sound that the player cannot play ("Ogg Vorbis",
// "FLAC", ...), by its first bytes: for words without a command line.
std::optional<std::string> unplayableSoundName(std::span<const std::uint8_t> start);

}  // namespace tamrivo::tool
