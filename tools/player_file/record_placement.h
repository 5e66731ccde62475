#pragma once
// Writing payload records after the player stub so that the player's own
// lookup finds each one, checked by running that lookup on the written file.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tools/foundation/tool_files.h"
#include "tools/player_file/player_lookup.h"

namespace tamrivo::tool {

struct Payload {
  const PayloadKind* kind;
  ByteSource data;
};

// Offsets are 64-bit: the player's lookup reaches records past 4 GiB.
struct PlacedRecord {
  const PayloadKind* kind;
  std::uint64_t headOffset;
  std::uint64_t dataOffset;
  std::uint32_t length;
};

// The player's file as pieces in order, so that the payloads are written
// from where they are, in memory or in their files, rather than copied.
struct ComposedPlayer {
  std::vector<ByteSource> pieces;
  std::deque<Bytes> heads;  // the padding bytes and record heads the pieces show
  std::uint64_t size = 0;
  std::uint64_t stubSize = 0;
  std::vector<PlacedRecord> records;
};

// The stub, then one record per payload in the order given, with a padding
// byte before any head that the bytes before it would hide from the scan.
ComposedPlayer composePlayer(std::span<const std::uint8_t> stub, std::span<const Payload> order);

// None when the player's lookups in `file` (the composed player, written
// out) find exactly the records written and no other; else what goes wrong.
Check placementProblem(const std::filesystem::path& file, const ComposedPlayer& player);

// Writes the stub and the payloads into `pending` in the first record order
// that the player's lookup reads back correctly; a problem when no order
// works or the file cannot be written. Each payload must fit a record
// (recordLengthProblem); the file as a whole has no limit.
Check writeVerifiedPlayer(PendingFile& pending, std::span<const std::uint8_t> stub,
                          std::vector<Payload> payloads);

}  // namespace tamrivo::tool
