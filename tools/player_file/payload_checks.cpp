/*
 * Tests a record's length, a stub and a MIDI tune, stopping at the first fault and wording it as a
 * message. A stub goes through its PE fields, then its signature, then a byte search for record
 * heads. A tune has its first 14 bytes read and judged, after which the check hops from chunk to
 * chunk by their stated sizes without loading their contents. The order of the steps matters,
 * because later reads rely on bounds that earlier ones proved.
 */
#include "tools/player_file/payload_checks.h"

#include <algorithm>
#include <string_view>

#include "base/content_kind.h"
#include "tools/foundation/byte_order.h"
#include "tools/player_file/stub_image.h"

namespace tamrivo::tool {

namespace {

// Digits come out lowest first and go in at the front, so 0x14C builds "c", "4c", "14c". The
// do-while makes 0 give "0x0" rather than a bare "0x".
std::string hex(std::uint32_t value) {
  constexpr char digits[] = "0123456789abcdef";
  std::string text;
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

Check peProblem(std::span<const std::uint8_t> stub) {
  if (!holdsAt(stub, 0, "MZ") || stub.size() < peOffsetField + 4) {
    return Problem{"it does not start with an MZ header"};
  }
  // Held in 64 bits so that adding to an offset near 0xFFFFFFFF cannot wrap round to a small one
  // that passes the size test.
  const std::uint64_t pe = littleEndian32(stub, peOffsetField);
  const std::uint64_t subsystemAt = pe + optionalHeaderStart + subsystemField;
  // Proves that everything up to the subsystem field, 94 bytes from the signature, is in the stub,
  // so the reads below need no test of their own. The view is given its length of 4 because the
  // literal would otherwise end at its first zero.
  if (subsystemAt + 2 > stub.size() || !holdsAt(stub, pe, std::string_view("PE\0\0", 4))) {
    return Problem{"no PE header at offset " + std::to_string(pe)};
  }
  const std::uint16_t machine = littleEndian16(stub, pe + machineField);
  if (machine != i386Machine && machine != x86_64Machine) {
    return Problem{"it is for machine " + hex(machine) + ", not i386 or x86-64"};
  }
  // With fewer than 70 bytes of optional header, the two bytes at subsystemAt would belong to
  // whatever follows it, though they lie within the file.
  if (littleEndian16(stub, pe + optionalHeaderSizeField) < subsystemField + 2) {
    return Problem{"its PE optional header is too short to say its subsystem"};
  }
  const std::uint16_t subsystem = littleEndian16(stub, subsystemAt);
  if (subsystem != guiSubsystem) {
    return Problem{"it is no GUI program (subsystem " + std::to_string(subsystem) + ", not 2)"};
  }
  return std::nullopt;
}

constexpr std::size_t chunkHeaderSize = 8;
constexpr std::size_t midiHeaderFieldsSize = 6;  // format, tracks, division

}  // namespace

Check recordLengthProblem(const PayloadKind& kind, std::uint64_t size) {
  // A length of 0 counts as no payload when a lookup reports it, so an empty payload could not be
  // found again.
  if (size == 0) return Problem{std::string("the ") + kind.label + " is empty"};
  if (size <= largestRecord) return std::nullopt;
  return Problem{std::string("the ") + kind.label + " is " + std::to_string(size) +
                 " bytes; a record holds at most " + std::to_string(largestRecord)};
}

Check stubProblem(std::span<const std::uint8_t> stub) {
  if (const Check problem = peProblem(stub)) {
    return Problem{"the stub is not a Windows GUI program: " + problem->text};
  }
  if (const Outcome<StubImage> image = readStubImage(stub); image) {
    if (Check signature = signedStubProblem(*image)) return signature;
  }
  // Tried in lookup order, so a stub with several heads is reported for the first kind in that
  // order, not for the lowest offset.
  for (const PayloadKind* kind : lookupOrder) {
    const std::string head = std::string("*") + kind->name() + ":";
    const auto found = std::search(stub.begin(), stub.end(), head.begin(), head.end());
    if (found != stub.end()) {
      return Problem{"the stub holds a \"" + head + "\" record head at offset " +
                     std::to_string(found - stub.begin()) +
                     ", which the player's lookup would take for a record"};
    }
  }
  return std::nullopt;
}

// Why the "MThd" chunk at the start, `header` its first bytes, cannot head a
// tune; none when it can.
Check midiHeaderProblem(std::span<const std::uint8_t> header, std::uint64_t fileSize) {
  const Problem pastTheEnd{"the MIDI tune's header chunk runs past the end of the file"};
  // The size field takes bytes 4 to 7, so it can be read only once 8 bytes are there.
  if (header.size() < chunkHeaderSize) return pastTheEnd;
  const std::uint32_t size = bigEndian32(header, 4);
  if (size < midiHeaderFieldsSize) {
    return Problem{"the MIDI tune's header chunk is " + std::to_string(size) +
                   " bytes, less than 6"};
  }
  // The sum is made in 64 bits, as 8 plus a size near 4 GiB would wrap in 32. A size of 6 or more
  // that fits the file means that the file has 14 bytes, so the second test catches a read that
  // came back short before the fields at 8 and 10 are used.
  if (chunkHeaderSize + std::uint64_t{size} > fileSize ||
      header.size() < chunkHeaderSize + midiHeaderFieldsSize) {
    return pastTheEnd;
  }
  const std::uint16_t format = bigEndian16(header, 8);
  const std::uint16_t tracks = bigEndian16(header, 10);
  if (format > 2) {
    return Problem{"the MIDI tune is of format " + std::to_string(format) +
                   "; there are 0, 1 and 2"};
  }
  if (tracks == 0) return Problem{"the MIDI tune has no tracks"};
  if (format == 0 && tracks > 1) {
    return Problem{"the MIDI tune is of format 0, one track, but its header counts " +
                   std::to_string(tracks)};
  }
  return std::nullopt;
}

// Why the "MTrk" chunks from `at` on are not the `tracks` that the header
// names; none when they are. Chunks of other kinds are skipped, as players do.
Check midiTracksProblem(const ByteSource& midi, std::uint64_t at, std::uint16_t tracks) {
  int found = 0;
  // Stops once enough tracks are found, so bytes after the last one needed are not looked at.
  // Fewer than 8 bytes left cannot hold a chunk header and end the walk too.
  while (found < tracks && at + chunkHeaderSize <= midi.size()) {
    const Bytes chunk = midi.read(at, chunkHeaderSize);
    // A short read is given the whole file's size, which makes the test below fail and report the
    // chunk.
    const std::uint64_t size =
        chunk.size() == chunkHeaderSize ? bigEndian32(chunk, 4) : midi.size();
    if (at + chunkHeaderSize + size > midi.size()) {
      return Problem{"the MIDI tune's chunk at offset " + std::to_string(at) +
                     " runs past the end of the file"};
    }
    if (holdsAt(chunk, 0, "MTrk")) ++found;
    at += chunkHeaderSize + size;
  }
  if (found == tracks) return std::nullopt;
  return Problem{"the MIDI tune holds " + std::to_string(found) + " of the " +
                 std::to_string(tracks) + " tracks its header counts"};
}

Check midiProblem(const ByteSource& midi) {
  const Bytes header = midi.read(0, chunkHeaderSize + midiHeaderFieldsSize);
  if (contentKindOf(header) != ContentKind::midi) {
    return Problem{"not a MIDI tune: it does not start with \"MThd\""};
  }
  if (Check problem = midiHeaderProblem(header, midi.size())) return problem;
  // The header chunk may be longer than 6 bytes, so the walk starts after its stated size: at 14
  // for a size of 6, at 16 for 8.
  return midiTracksProblem(midi, chunkHeaderSize + bigEndian32(header, 4), bigEndian16(header, 10));
}

}  // namespace tamrivo::tool
