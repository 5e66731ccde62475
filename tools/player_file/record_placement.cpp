/*
 * Composes a player as a list of pieces, writes it to a pending file and runs the lookups on that
 * file, comparing what they find with the records noted while composing. The running `size`
 * supplies the offsets, so the stub goes in first and each head before its data.
 * writeVerifiedPlayer repeats this for one record order after another until a check passes.
 */
#include "tools/player_file/record_placement.h"

#include <algorithm>
#include <cstring>

#include "tools/foundation/byte_order.h"

namespace tamrivo::tool {

namespace {

constexpr std::uint8_t paddingByte = 0;
constexpr std::size_t lengthFieldSize = 4;

// The order tried first; the others follow as permutations of it.
constexpr const PayloadKind* preferredOrder[] = {&gifKind, &waveKind, &midiKind};

// Ranks GIF 0, WAV 1 and MIDI 2. Kinds are compared by address, so a payload must point to one of
// the shared constants; another pointer would rank 3.
std::ptrdiff_t preferredRank(const Payload& payload) {
  return std::find(std::begin(preferredOrder), std::end(preferredOrder), payload.kind) -
         std::begin(preferredOrder);
}

bool preferredFirst(const Payload& a, const Payload& b) {
  return preferredRank(a) < preferredRank(b);
}

// Padding byte, "*", the longest name, ":" and the length field.
constexpr std::size_t longestRecordHead = 1 + 1 + 16 + 1 + lengthFieldSize;

// The scan is inside a partial match of `name` when the bytes so far end in
// "*" and a prefix of the name (possibly all of it, still missing its ":").
// A head's own "*" would then be consumed as that match's mismatch.
bool wouldHideHead(std::span<const std::uint8_t> before, const char* name) {
  const std::size_t nameLength = std::strlen(name);
  // Room for the "*" and the whole name. It also keeps what follows the star no longer than the
  // name, so the comparison below cannot run past the name's end.
  const std::size_t window = std::min(before.size(), nameLength + 1);
  const auto tail = before.last(window);
  const auto star = std::find(tail.rbegin(), tail.rend(), '*');
  if (star == tail.rend()) return false;
  // For a name "abc", bytes ending in "x*ab" leave "ab", a prefix, so the head would be hidden;
  // "*ac" leaves "ac" and would not. A "*" as the very last byte leaves nothing, which counts as a
  // match.
  const auto afterStar = tail.last(static_cast<std::size_t>(star - tail.rbegin()));
  return std::equal(afterStar.begin(), afterStar.end(), name);
}

void append(ComposedPlayer& player, const ByteSource& piece) {
  player.pieces.push_back(piece);
  player.size += piece.size();
}

// The last `count` bytes composed so far, or all of them when there are fewer.
Bytes lastBytes(const ComposedPlayer& player, std::size_t count) {
  // Gathers from the last piece backwards, putting each earlier part in front. With 23 bytes
  // wanted and 10 in the last piece, 13 come from the one before.
  Bytes tail;
  for (auto piece = player.pieces.rbegin(); piece != player.pieces.rend() && tail.size() < count;
       ++piece) {
    const Bytes taken = piece->last(count - tail.size());
    tail.insert(tail.begin(), taken.begin(), taken.end());
  }
  return tail;
}

void appendRecord(ComposedPlayer& player, const Payload& payload) {
  const char* name = payload.kind->name();
  // A deque keeps its elements in place as it grows at the end, so earlier pieces that show a head
  // stay valid.
  Bytes& head = player.heads.emplace_back();
  if (wouldHideHead(lastBytes(player, longestRecordHead), name)) head.push_back(paddingByte);
  // Skips the padding: at size 1000 with one padding byte, the head starts at 1001.
  const std::uint64_t headOffset = player.size + head.size();
  head.push_back('*');
  head.insert(head.end(), name, name + std::strlen(name));
  head.push_back(':');
  // Keeps the full length only because the payload has passed recordLengthProblem.
  const auto length = static_cast<std::uint32_t>(payload.data.size());
  putLittleEndian(head, length, 4);
  // Goes in only when the head is complete, since a later push_back could move its bytes.
  append(player, std::span<const std::uint8_t>(head));
  // Belongs between the two appends: `size` now stands just past the length field, where the data
  // begins.
  player.records.push_back({payload.kind, headOffset, player.size, length});
  append(player, payload.data);
}

std::string describePlace(const ComposedPlayer& player, std::uint64_t offset) {
  const std::string at = " (offset " + std::to_string(offset) + ")";
  if (offset < player.stubSize) return "inside the stub" + at;
  for (const PlacedRecord& record : player.records) {
    if (offset >= record.dataOffset && offset - record.dataOffset < record.length) {
      return std::string("inside the ") + record.kind->label + " data" + at;
    }
  }
  // Also the answer for an offset within a written head or its padding.
  return "between the records" + at;
}

std::uint64_t headOffsetOf(const FoundRecord& found, const PayloadKind& kind) {
  // Takes off the length field, the name, "*" and ":". With a 3-letter name, data at 1010 gives
  // 1010 - 9 = 1001. Meant for a present record only, as an absent one's offset of 0 would wrap.
  return found.dataOffset - (lengthFieldSize + std::strlen(kind.name()) + 2);
}

const PlacedRecord* recordOf(const ComposedPlayer& player, const PayloadKind& kind) {
  for (const PlacedRecord& record : player.records) {
    if (record.kind == &kind) return &record;
  }
  return nullptr;
}

Check lookupProblem(const ComposedPlayer& player, const PayloadKind& kind,
                    const FoundRecord& found) {
  const PlacedRecord* written = recordOf(player, kind);
  const std::string head = std::string("\"*") + kind.name() + ":\"";
  // A kind that was not packed must not be found, so here an empty lookup is the good result.
  if (written == nullptr) {
    if (!found.present()) return std::nullopt;
    return Problem{"there is a " + head + " head " +
                   describePlace(player, headOffsetOf(found, kind)) +
                   ", which the player would take for a " + kind.label + " record"};
  }
  // Both offset and length must agree, as a head found elsewhere could claim the same length.
  if (found.present() && found.dataOffset == written->dataOffset &&
      static_cast<std::uint32_t>(found.length) == written->length) {
    return std::nullopt;
  }
  if (!found.present()) {
    return Problem{std::string("the player's ") + kind.label +
                   " lookup misses the record written at offset " +
                   std::to_string(written->headOffset)};
  }
  return Problem{std::string("the player's ") + kind.label + " lookup stops at a " + head +
                 " head " + describePlace(player, headOffsetOf(found, kind))};
}

std::string orderName(std::span<const Payload> order) {
  std::string names;
  for (const Payload& payload : order)
    names += (names.empty() ? "" : ", ") + std::string(payload.kind->label);
  return names;
}

}  // namespace

ComposedPlayer composePlayer(std::span<const std::uint8_t> stub, std::span<const Payload> order) {
  ComposedPlayer player;
  append(player, stub);
  player.stubSize = stub.size();
  for (const Payload& payload : order) appendRecord(player, payload);
  return player;
}

Check placementProblem(const std::filesystem::path& file, const ComposedPlayer& player) {
  for (const PayloadKind* kind : lookupOrder) {
    if (Check problem = lookupProblem(player, *kind, lookUp(file, *kind))) return problem;
  }
  return std::nullopt;
}

Check writeVerifiedPlayer(PendingFile& pending, std::span<const std::uint8_t> stub,
                          std::vector<Payload> payloads) {
  // next_permutation only moves forward and stops after the last order, so starting from the
  // sorted one, with the same comparison, is what covers them all: up to six for three kinds.
  std::sort(payloads.begin(), payloads.end(), preferredFirst);
  Check firstProblem;
  std::string firstOrder;
  do {
    const ComposedPlayer player = composePlayer(stub, payloads);
    // A failed write ends the search, since it says nothing about the order.
    if (Check problem = pending.write(player.pieces)) return problem;
    const Check placement = placementProblem(pending.temporaryPath(), player);
    if (!placement) return std::nullopt;
    // Keeps the fault of the preferred order, which the final message quotes whatever the later
    // orders ran into.
    if (!firstProblem) {
      firstProblem = placement;
      firstOrder = orderName(payloads);
    }
  } while (std::next_permutation(payloads.begin(), payloads.end(), preferredFirst));
  // One payload has one order, so the message need not speak of orders.
  if (payloads.size() == 1) return firstProblem;
  return Problem{"no record order lets the player find each payload; in the order " + firstOrder +
                 ", " + firstProblem->text};
}

}  // namespace tamrivo::tool
