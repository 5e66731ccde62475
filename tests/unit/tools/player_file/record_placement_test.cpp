// Record placement: what the tool writes after the stub must be what the
// player's own lookup finds, record by record.
#include "tools/player_file/record_placement.h"

#include <gtest/gtest.h>

#include <string>

#include "support/gif_testing.h"
#include "support/player_file.h"
#include "support/problem_text.h"
#include "support/temp_dir.h"
#include "tools/player_file/player_lookup.h"

namespace tamrivo::tool {
namespace {

using testing::bytesOf;
using testing::payloadRecord;
using testing::operator+;

// Lets a failed comparison print text instead of a list of byte values.
std::string stringOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// 13 bytes, a number the offsets in the refusal messages are built on. It is no real Windows
// program: placing records does not depend on the stub's PE headers. None of these four plain
// values holds a "*", so by themselves they need no padding and hide no head.
const Bytes plainStub = bytesOf("MZ stub bytes");
const Bytes plainGif = bytesOf("GIF89a pretend animation");
const Bytes plainWave = bytesOf("RIFF pretend sound");
const Bytes plainMidi = bytesOf("MThd pretend tune");

// The head as the player matches it.
const std::string gifHead = "*GIF_BEGINS_HERE:";

// One stub with the payloads to put behind it. The GIF is part of every player built from a case,
// so `gif` must not be empty.
struct PlacementCase {
  const char* name;
  Bytes stub, gif, wave, midi;  // an empty wave or midi is left out
};

// GoogleTest finds this by the argument's type and uses it to print the parameter; otherwise it
// would dump the object's raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

// Gives the payloads in the order GIF, WAV, MIDI. This is not always the order in the file:
// writeVerifiedPlayer may put the WAV first when the GIF would hide it.
std::vector<Payload> payloadsOf(const PlacementCase& c) {
  std::vector<Payload> payloads{{&gifKind, c.gif}};
  if (!c.wave.empty()) payloads.push_back({&waveKind, c.wave});
  if (!c.midi.empty()) payloads.push_back({&midiKind, c.midi});
  return payloads;
}

// Kinds are told apart by address, so `kind` must be one of the shared objects and not a copy;
// whatever is neither gifKind nor waveKind is taken as MIDI. Returns null for a payload the case
// leaves out, matching what payloadsOf skips.
const Bytes* payloadOf(const PlacementCase& c, const PayloadKind& kind) {
  const Bytes* bytes = &kind == &gifKind ? &c.gif : &kind == &waveKind ? &c.wave : &c.midi;
  return bytes->empty() ? nullptr : bytes;
}

class PlacementFound : public ::testing::TestWithParam<PlacementCase> {};

// Each lookup scans the finished file on its own, so a head in the wrong place shows up either as
// wrong bytes or as a payload that should be absent. The kinds a case leaves out are looked up as
// well.
TEST_P(PlacementFound, EveryLookupReadsBackItsPayloadAndAbsentOnesStayAbsent) {
  const PlacementCase& c = GetParam();
  testing::TempDir dir;
  const auto player = dir.path() / "player.exe";
  {
    // The scope ends the PendingFile before the file is read back, so the lookups see what was
    // committed under the final name.
    PendingFile pending(player);
    ASSERT_EQ(problemText(writeVerifiedPlayer(pending, c.stub, payloadsOf(c))), "");
    ASSERT_EQ(problemText(pending.commit(true)), "");
  }
  for (const PayloadKind* kind : lookupOrder) {
    const auto found = readFoundPayload(player, *kind);
    if (const Bytes* expected = payloadOf(c, *kind)) {
      // An ASSERT, since `*found` on the next line needs a payload.
      ASSERT_TRUE(found) << kind->label << ": " << problemText(found);
      EXPECT_EQ(stringOf(*found), stringOf(*expected)) << kind->label;
    } else {
      EXPECT_FALSE(found) << kind->label << " should be absent";
    }
  }
}

// A lookup that has begun to match on a stray "*" loses the real head that follows. The stray
// bytes are tried at the end of the stub and at the end of a payload: in OneBytePayloads the whole
// WAV is a "*" before the MIDI head. MidiHoldingGifAndWaveHeads works without reordering, since
// the MIDI comes last and both real heads are met first. The case names become test names, so they
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Records, PlacementFound,
    ::testing::Values(
        PlacementCase{"GifAlone", plainStub, plainGif, {}, {}},
        PlacementCase{"AllThree", plainStub, plainGif, plainWave, plainMidi},
        // A "*" ending the stub would swallow the GIF head's own "*".
        PlacementCase{"StubEndingInStar", bytesOf("MZ stub*"), plainGif, {}, {}},
        PlacementCase{
            "StubEndingInStarAndPartOfTheName", bytesOf("MZ stub*GIF_BEG"), plainGif, {}, {}},
        PlacementCase{"WaveEndingInStar", plainStub, plainGif, bytesOf("RIFF sound ending in *"),
                      plainMidi},
        PlacementCase{"PayloadEndingInAWholeNameWithoutColon",
                      plainStub,
                      bytesOf("GIF89a ... *WAVE_BEGINS_HERE"),
                      plainWave,
                      {}},
        PlacementCase{"OneBytePayloads", plainStub, bytesOf("G"), bytesOf("*"), bytesOf("M")},
        // Found through the GIF by the WAV lookup unless the WAV comes first.
        PlacementCase{
            "GifCommentHoldingAWaveHead", plainStub,
            bytesOf("GIF89a comment: ") + payloadRecord("WAVE_BEGINS_HERE", bytesOf("hello")),
            plainWave, plainMidi},
        PlacementCase{"MidiHoldingGifAndWaveHeads", plainStub, plainGif, plainWave,
                      bytesOf("MThd ") + payloadRecord("GIF_BEGINS_HERE", bytesOf("x")) +
                          payloadRecord("WAVE_BEGINS_HERE", bytesOf("y"))},
        // The real head comes before the data, so the copy inside is never reached.
        PlacementCase{"GifHoldingItsOwnHead",
                      plainStub,
                      bytesOf("GIF89a ") + payloadRecord("GIF_BEGINS_HERE", bytesOf("zz")),
                      {},
                      {}}),
    [](const auto& param) { return std::string(param.param.name); });

// A byte is added where the bytes before the head end in a beginning of that head, short of the
// whole. "stub*GIF" and "stub**" end so. "stub*WAVE" and "stub*GIF_X" do not, since the GIF head
// cannot go on from there.
TEST(RecordPlacement, PadsOnlyWhereTheBytesBeforeAHeadWouldHideIt) {
  struct Case {
    const char* before;
    bool padded;
  } cases[] = {
      {"stub", false},
      {"stub*", true},
      {"stub*GIF", true},
      {"stub*GIF_BEGINS_HERE", true},
      {"stub*GIF_BEGINS_HERE:", false},  // a whole head of its own, not a partial one
      {"stub*WAVE", false},
      {"stub**", true},
      {"*", true},
      {"stub*GIF_X", false},
  };
  for (const Case& c : cases) {
    // With a single payload, `before` is all that precedes its head.
    const std::vector<Payload> gifOnly{{&gifKind, plainGif}};
    const ComposedPlayer player = composePlayer(bytesOf(c.before), gifOnly);
    const std::size_t stubSize = std::string(c.before).size();
    ASSERT_EQ(player.records.size(), 1u);
    EXPECT_EQ(player.records[0].headOffset, stubSize + (c.padded ? 1 : 0)) << c.before;
    // The head is 17 characters, followed by a 4-byte length. For "stub*" the stub is 5 bytes, the
    // padding puts the head at 6 and the data at 27, and with the 24 bytes of the GIF the player
    // is 51 bytes long. Nothing follows the last payload.
    EXPECT_EQ(player.records[0].dataOffset, player.records[0].headOffset + gifHead.size() + 4);
    EXPECT_EQ(player.size, player.records[0].dataOffset + plainGif.size());
  }
}

// Sounds are written from their files through a buffer: bytes on either side
// of its edges, a "*" at the end that the next head must be padded against,
// and zeros at the end that are skipped rather than written.
TEST(RecordPlacement, PayloadsInFilesAreWrittenAsThoseInMemory) {
  testing::TempDir dir;
  constexpr std::size_t mebibyte = std::size_t{1} << 20;
  // Three mebibytes and five bytes, so the end does not fall on a mebibyte. The zeros make the few
  // bytes set below stand out: one lost or written twice would move them.
  Bytes wave(3 * mebibyte + 5, 0);
  wave.front() = 'R';
  wave[mebibyte - 1] = 1;
  wave[mebibyte] = 2;
  wave.back() = '*';
  // Ends in a mebibyte and a half of zeros. If the file were not extended over the zeros skipped
  // at its end, it would come out short, which the last expectation of this test would catch.
  Bytes midi = bytesOf("MThd") + Bytes(mebibyte + mebibyte / 2, 0);
  const auto waveFile = dir.write("sound.wav", wave);
  const auto midiFile = dir.write("tune.mid", midi);
  const auto player = dir.path() / "player.exe";
  {
    PendingFile pending(player);
    ASSERT_EQ(problemText(writeVerifiedPlayer(pending, plainStub,
                                              {{&gifKind, plainGif},
                                               {&waveKind, ByteSource(waveFile, 0, wave.size())},
                                               {&midiKind, ByteSource(midiFile, 0, midi.size())}})),
              "");
    ASSERT_EQ(problemText(pending.commit(false)), "");
  }
  const std::pair<const PayloadKind*, const Bytes*> payloads[] = {
      {&gifKind, &plainGif}, {&waveKind, &wave}, {&midiKind, &midi}};
  for (const auto& [kind, bytes] : payloads) {
    const auto found = readFoundPayload(player, *kind);
    ASSERT_TRUE(found) << kind->label << ": " << problemText(found);
    // Compared as a bool, so that a failure does not print megabytes of bytes.
    EXPECT_TRUE(*found == *bytes) << kind->label;
  }
  // In the order given, the MIDI head after a padding byte, the file whole.
  const std::uint64_t midiAt = lookUp(player, midiKind).dataOffset;
  // From the end of the WAV to the MIDI data there are 23 bytes: 1 of padding, because the WAV
  // ends in "*", then the head of 18 characters and the 4-byte length.
  EXPECT_EQ(midiAt, lookUp(player, waveKind).dataOffset + wave.size() + 1 +
                        std::string("*MIDI_BEGINS_HERE:").size() + 4);
  EXPECT_EQ(midiAt + midi.size(), std::filesystem::file_size(player));
}

// Builds the player by hand with the stub's "*" right before the head. It shows that the lookup
// used in these tests does miss such a record; if it did not, the padding cases above would prove
// nothing.
TEST(RecordPlacement, WithoutThePaddingByteTheLookupWouldMissTheRecord) {
  testing::TempDir dir;
  const Bytes naive = bytesOf("MZ stub*") + payloadRecord("GIF_BEGINS_HERE", bytesOf("GIF"));
  EXPECT_FALSE(lookUp(dir.write("naive.exe", naive), gifKind).present());
}

// A lookup takes the first matching head in the file. With the GIF first, the WAV lookup would
// stop inside its comment and give "hello", so the WAV has to come first although it is passed
// second. The file is read under its temporary name, before a commit.
TEST(RecordPlacement, PutsTheWaveBeforeAGifThatHoldsAWaveHead) {
  testing::TempDir dir;
  const Bytes gif =
      bytesOf("GIF89a comment: ") + payloadRecord("WAVE_BEGINS_HERE", bytesOf("hello"));
  PendingFile pending(dir.path() / "player.exe");
  ASSERT_EQ(problemText(
                writeVerifiedPlayer(pending, plainStub, {{&gifKind, gif}, {&waveKind, plainWave}})),
            "");
  const FoundRecord wave = lookUp(pending.temporaryPath(), waveKind);
  const FoundRecord found = lookUp(pending.temporaryPath(), gifKind);
  EXPECT_LT(wave.dataOffset, found.dataOffset);
}

// A player that cannot be written so that each lookup finds its own payload. There is no `midi`
// because the cases do not need one; an empty `wave` is left out.
struct RefusalCase {
  const char* name;
  Bytes stub, gif, wave;
  const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class PlacementRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PlacementRefused, SaysWhyAndLeavesNoFileBehind) {
  const RefusalCase& c = GetParam();
  testing::TempDir dir;
  // Declared outside the scope so that it outlives the PendingFile, whose end must come before the
  // directory is looked at.
  tool::Check problem;
  {
    PendingFile pending(dir.path() / "player.exe");
    std::vector<Payload> payloads{{&gifKind, c.gif}};
    if (!c.wave.empty()) payloads.push_back({&waveKind, c.wave});
    problem = writeVerifiedPlayer(pending, c.stub, payloads);
  }
  EXPECT_TRUE(problem);
  EXPECT_EQ(problemText(problem), c.message);
  // The PendingFile went away without a commit, so neither player.exe nor its temporary file may
  // remain.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// In the first case either order hides one head: the GIF holds a WAV head and the WAV a GIF head.
// Offset 41 is the stub's 13 bytes, the 17 of the GIF head, 4 of length and the 7 of "GIF89a ". A
// head inside the stub comes before each record, so no order helps. In the last case no record is
// hidden, but the player would find a MIDI tune that was not given to it.
INSTANTIATE_TEST_SUITE_P(
    Records, PlacementRefused,
    ::testing::Values(
        RefusalCase{"EachHoldsTheOthersHead", plainStub,
                    bytesOf("GIF89a ") + payloadRecord("WAVE_BEGINS_HERE", bytesOf("w")),
                    bytesOf("RIFF ") + payloadRecord("GIF_BEGINS_HERE", bytesOf("g")),
                    "no record order lets the player find each payload; in the order GIF, WAV, "
                    "the player's WAV lookup stops at a \"*WAVE_BEGINS_HERE:\" head inside the "
                    "GIF data (offset 41)"},
        RefusalCase{"StubHoldingAGifRecord",
                    bytesOf("MZ") + payloadRecord("GIF_BEGINS_HERE", bytesOf("s")),
                    plainGif,
                    {},
                    "the player's GIF lookup stops at a \"*GIF_BEGINS_HERE:\" head inside the "
                    "stub (offset 2)"},
        RefusalCase{"GifHoldingTheHeadOfAnAbsentSound",
                    plainStub,
                    bytesOf("GIF89a ") + payloadRecord("MIDI_BEGINS_HERE", bytesOf("m")),
                    {},
                    "there is a \"*MIDI_BEGINS_HERE:\" head inside the GIF data (offset 41), "
                    "which the player would take for a MIDI record"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tamrivo::tool
