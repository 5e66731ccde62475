#pragma once
// The sound a user gives to pack, made into the WAV that the player plays:
// a WAV as it is, an MP3 put into a WAV as it is, and for other kinds of
// sound, recognised by their content, words that say what they are and what
// to do.
#include <span>
#include <string>
#include <vector>

#include "tools/player_file/byte_source.h"
#include "tools/player_file/problem.h"

namespace tamrivo::tool {

struct PlayerSound {
  ByteSource wave;                 // read from the input as it is written
  std::string description;         // "MP3 in WAV, 44,100 Hz stereo, ..."
  std::vector<std::string> notes;  // what was left out of an MP3, and why
  std::vector<std::string> warnings;
};

Outcome<PlayerSound> soundForPlayer(const ByteSource& input);

// What a sound that the player cannot take is, by its first bytes, with the
// way forward; none for a WAV, an MP3 or something unknown.
Check otherSoundKind(std::span<const std::uint8_t> start);

}  // namespace tamrivo::tool
