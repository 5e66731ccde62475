#pragma once
// Checks that a payload is something the player can use. Each gives an empty
// string when the payload is fine, else the reason in a few words.
#include <cstdint>
#include <span>
#include <string>

#include "tools/player_lookup.h"

namespace tamrivo::tool {

// Whether a payload of `size` bytes fits the record's length field as the
// player reads it (a positive signed 32-bit number).
std::string recordLengthProblem(const PayloadKind& kind, std::uint64_t size);

// RIFF/WAVE with a "fmt " chunk.
std::string waveProblem(std::span<const std::uint8_t> wave);

// A Windows GUI program for i386 or x86-64 that holds no record head, which
// the player's lookups, scanning from the first byte, would take for a record.
std::string stubProblem(std::span<const std::uint8_t> stub);

// A Standard MIDI File: starts with "MThd".
std::string midiProblem(std::span<const std::uint8_t> midi);

}  // namespace tamrivo::tool
