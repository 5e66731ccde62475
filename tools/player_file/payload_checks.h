#pragma once
// Checks that a payload is something the player can use. Each gives no
// problem when the payload is fine, else the reason in a few words. The MIDI
// check reads only chunk headers and fields, wherever the tune is; the WAV
// sound's is in tools/sound/.
#include <cstdint>
#include <span>

#include "tools/foundation/byte_source.h"
#include "tools/foundation/problem.h"
#include "tools/player_file/player_lookup.h"

namespace tamrivo::tool {

// Whether a payload of `size` bytes fits the record's length field as the
// player reads it (a positive signed 32-bit number).
Check recordLengthProblem(const PayloadKind& kind, std::uint64_t size);

// A Windows GUI program for i386 or x86-64 that holds no record head, which
// the player's lookups, scanning from the first byte, would take for a record.
Check stubProblem(std::span<const std::uint8_t> stub);

// A Standard MIDI File: an "MThd" header chunk of at least 6 bytes, format 0
// (one track), 1 or 2, and as many "MTrk" chunks as it says, all ending
// within the file.
Check midiProblem(const ByteSource& midi);

}  // namespace tamrivo::tool
