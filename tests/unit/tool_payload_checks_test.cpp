// Checks of the sound payloads and of the record length.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "support/gif_testing.h"
#include "support/player_file.h"
#include "support/problem_text.h"
#include "support/temp_dir.h"
#include "tools/player_file/built_in_stub.h"
#include "tools/player_file/payload_checks.h"

namespace tamrivo::tool {
namespace {

using testing::bytesOf;
using testing::payloadRecord;
using testing::windowsProgram;

using testing::be16;
using testing::be32;
using testing::Bytes;
using testing::le32;
using testing::operator+;

// "RIFF", size, "WAVE", then the chunks.
Bytes riffWave(const Bytes& chunks) {
  // The size counts "WAVE" and the chunks but not the 8 bytes before it. The first chunk therefore
  // starts at offset 12, the base of the offsets in the expected problems.
  return bytesOf("RIFF") + le32(4 + chunks.size()) + bytesOf("WAVE") + chunks;
}
Bytes chunk(const std::string& id, const Bytes& data) {
  // Adds no pad byte after data of odd size; a case that wants one puts it in itself, and one case
  // leaves it out.
  return bytesOf(id) + le32(data.size()) + data;
}
// PCM, 1 channel, 22050 samples a second (0x5622), 44100 bytes a second (0xAC44), block align 2
// and 16 bits a sample, all little-endian. The cases below clear fields by their offsets here:
// channels at 2, sample rate at 4, block align at 12, bits at 14.
const Bytes pcmFormat = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};

// What `check` says of `payload` in memory, and the same of it as a stretch
// of a file between other bytes, as a record lies in a player: the check
// must read no byte outside it.
void expectProblem(Check (*check)(const ByteSource&), const Bytes& payload,
                   const std::string& problem, const char* name) {
  EXPECT_EQ(problemText(check(payload)), problem) << name;
  testing::TempDir dir;
  // The bytes after the payload look like the start of a sound. An empty payload followed by
  // "RIFF....WAVE" would pass for a WAV header if the check read beyond its end.
  const Bytes before = bytesOf("before"), after = bytesOf("RIFF....WAVEMThd....MTrk");
  const std::filesystem::path file = dir.write("player", before + payload + after);
  // The same text is expected as in memory, so an offset in a problem counts from the payload's
  // start and not from the file's.
  EXPECT_EQ(problemText(check(ByteSource(file, before.size(), payload.size()))), problem)
      << name << " in a file";
}

// `bytes` with `count` of them zero from `at`.
Bytes withZeros(Bytes bytes, std::size_t at, std::size_t count) {
  // The stretch from `at` to `at + count` must lie within `bytes`, as fill_n does not check it.
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, 0);
  return bytes;
}

// The offsets can be followed by hand. In DataCutShort the format chunk takes 8 + 16 bytes from
// 12, so "data" is at 36. In FormatHiddenByAWrongPad, LIST ends at 23 and the reader skips a pad
// byte to 24, one byte into "fmt "; the size it reads there is 0x01000000, far past the end.
TEST(WaveCheck, AcceptsRiffWaveWithAFormatChunkAndSaysWhatIsWrongOtherwise) {
  struct Case {
    const char* name;
    Bytes wave;
    // An empty text means that the sound is accepted; otherwise the whole message has to match.
    const char* problem;
  } cases[] = {
      {"FormatFirst", riffWave(chunk("fmt ", pcmFormat) + chunk("data", {0, 0})), ""},
      // An odd-sized chunk is followed by a pad byte before the next one.
      {"FormatAfterOddChunk",
       riffWave(chunk("LIST", {1, 2, 3}) + Bytes{0} + chunk("fmt ", pcmFormat)), ""},
      {"NoFormatChunk", riffWave(chunk("data", {0, 0})), "the WAV sound has no \"fmt \" chunk"},
      // Read from the wrong place, the format chunk's header gives a size past the end.
      {"FormatHiddenByAWrongPad", riffWave(chunk("LIST", {1, 2, 3}) + chunk("fmt ", pcmFormat)),
       "the WAV sound's chunk at offset 24 runs past the end of the file"},
      {"ChunkSizeBeyondTheEnd",
       riffWave(bytesOf("data") + le32(0xFFFFFFF0) + chunk("fmt ", pcmFormat)),
       "the WAV sound's chunk at offset 12 runs past the end of the file"},
      {"DataCutShort",
       riffWave(chunk("fmt ", pcmFormat) + bytesOf("data") + le32(10) + Bytes{0, 0}),
       "the WAV sound's chunk at offset 36 runs past the end of the file"},
      {"RiffSizeBeyondTheEnd",
       bytesOf("RIFF") + le32(100) + bytesOf("WAVE") + chunk("fmt ", pcmFormat),
       "the WAV sound's RIFF chunk runs past the end of the file"},
      {"FormatTooShort", riffWave(chunk("fmt ", Bytes(pcmFormat.begin(), pcmFormat.end() - 2))),
       "the WAV sound's \"fmt \" chunk is 14 bytes, too short for its fields"},
      {"NoChannels", riffWave(chunk("fmt ", withZeros(pcmFormat, 2, 2))),
       "the WAV sound's format has 0 for channels"},
      {"NoSampleRate", riffWave(chunk("fmt ", withZeros(pcmFormat, 4, 4))),
       "the WAV sound's format has 0 for sample rate"},
      {"NoBlockAlign", riffWave(chunk("fmt ", withZeros(pcmFormat, 12, 2))),
       "the WAV sound's format has 0 for block align"},
      {"NoBitsPerSample", riffWave(chunk("fmt ", withZeros(pcmFormat, 14, 2))),
       "the WAV sound's format has 0 for bits per sample"},
      {"BigEndianRifx", bytesOf("RIFX") + le32(4) + bytesOf("WAVE"),
       "not a WAV sound: it does not start with a RIFF/WAVE header"},
      {"RiffButNotWave", bytesOf("RIFF") + le32(4) + bytesOf("AVI ") + chunk("fmt ", pcmFormat),
       "not a WAV sound: it does not start with a RIFF/WAVE header"},
      {"Empty", {}, "not a WAV sound: it does not start with a RIFF/WAVE header"},
  };
  for (const auto& c : cases) expectProblem(waveProblem, c.wave, c.problem, c.name);
}

TEST(StubCheck, WantsAWindowsGuiProgramWithoutRecordHeadsAndSaysWhatIsWrong) {
  const std::string notGui = "the stub is not a Windows GUI program: ";
  const Bytes program = windowsProgram();
  Bytes peMovedAway = program;
  // The 4 bytes at 0x3C say where the PE header is. This makes them point to 68, while the
  // signature stays at 64.
  peMovedAway[0x3C] = 0x44;
  Bytes shortOptionalHeader = program;
  // The PE signature takes 4 bytes, and the optional header's size lies 16 bytes into the file
  // header after it. The subsystem field ends at byte 70 of the optional header, so 69 is one byte
  // too few.
  shortOptionalHeader[0x40 + 20] = 69;
  const struct {
    const char* name;
    Bytes stub;
    std::string problem;
  } cases[] = {
      {"I386Gui", windowsProgram(0x14C, 2), ""},
      {"X86_64Gui", windowsProgram(0x8664, 2), ""},
      {"Text", bytesOf("#!/bin/sh\n"), notGui + "it does not start with an MZ header"},
      {"MzAlone", bytesOf("MZ"), notGui + "it does not start with an MZ header"},
      {"DosProgram", Bytes(program.begin(), program.begin() + 0x40),
       notGui + "no PE header at offset 64"},
      {"NoSignatureWhereTheHeaderSaysItIs", peMovedAway, notGui + "no PE header at offset 68"},
      {"Arm64", windowsProgram(0xAA64, 2), notGui + "it is for machine 0xaa64, not i386 or x86-64"},
      {"Console", windowsProgram(0x14C, 3), notGui + "it is no GUI program (subsystem 3, not 2)"},
      {"OptionalHeaderWithoutSubsystem", shortOptionalHeader,
       notGui + "its PE optional header is too short to say its subsystem"},
      {"PlayerWithARecord", program + payloadRecord("MIDI_BEGINS_HERE", bytesOf("MThd")),
       "the stub holds a \"*MIDI_BEGINS_HERE:\" record head at offset 312, which the player's "
       "lookup would take for a record"},
  };
  for (const auto& c : cases) EXPECT_EQ(problemText(stubProblem(c.stub)), c.problem) << c.name;
}

TEST(StubCheck, AcceptsTheBuiltPlayers) {
  EXPECT_EQ(problemText(stubProblem(builtInStub())), "");
  // The win64 player comes from a separate build, so its absence skips the rest instead of
  // failing; the built-in stub has been checked by then.
  if (!std::filesystem::exists(TAMRIVO_WIN64_PLAYER)) {
    GTEST_SKIP() << TAMRIVO_WIN64_PLAYER << " is not built; build the win64 preset";
  }
  const Bytes x86_64Player = testing::readAll(TAMRIVO_WIN64_PLAYER);
  // Tells a player that could not be read, or is empty, from one that the check refuses.
  ASSERT_FALSE(x86_64Player.empty()) << TAMRIVO_WIN64_PLAYER;
  EXPECT_EQ(problemText(stubProblem(x86_64Player)), "");
}

// "MThd", its length 6, then format, track count and 96 ticks a quarter note.
Bytes midiHeader(std::uint16_t format, std::uint16_t tracks) {
  // MIDI numbers are big-endian, unlike those of RIFF. The header comes to 4 + 4 + 6 = 14 bytes,
  // so the first track chunk is at offset 14, as TrackCutShort expects.
  return bytesOf("MThd") + be32(6) + be16(format) + be16(tracks) + be16(96);
}
// The smallest track: a delta time of 0, then the end-of-track event FF 2F with length 0, which
// makes the 4 bytes counted.
const Bytes track = bytesOf("MTrk") + be32(4) + Bytes{0, 0xFF, 0x2F, 0};  // end of track

TEST(MidiCheck, AcceptsAWellFormedTuneAndSaysWhatIsWrongOtherwise) {
  const std::string notMidi = "not a MIDI tune: it does not start with \"MThd\"";
  const std::string headerPastTheEnd = "the MIDI tune's header chunk runs past the end of the file";
  // The header's own length decides where the tracks begin: in LongerHeader it is 8, so the track
  // starts at 16. Only MTrk chunks count as tracks, so TwoTracksAndAnotherChunk has 2 although
  // three chunks follow its header.
  const struct {
    const char* name;
    Bytes midi;
    std::string problem;
  } cases[] = {
      {"OneTrack", midiHeader(0, 1) + track, ""},
      // Chunks of other kinds are skipped.
      {"TwoTracksAndAnotherChunk",
       midiHeader(1, 2) + track + bytesOf("XFIH") + be32(2) + Bytes{1, 2} + track, ""},
      {"LongerHeader", bytesOf("MThd") + be32(8) + be16(0) + be16(1) + be16(96) + be16(0) + track,
       ""},
      {"TrackFirst", bytesOf("MTrk"), notMidi},
      {"CutSignature", bytesOf("MTh"), notMidi},
      {"Rmid", bytesOf("RIFF....RMIDMThd"), notMidi},
      {"SignatureAlone", bytesOf("MThd"), headerPastTheEnd},
      {"HeaderCutShort", bytesOf("MThd") + be32(6) + be16(0), headerPastTheEnd},
      {"HeaderTooShort", bytesOf("MThd") + be32(5) + be16(0) + be16(1) + Bytes{96} + track,
       "the MIDI tune's header chunk is 5 bytes, less than 6"},
      {"Format3", midiHeader(3, 1) + track, "the MIDI tune is of format 3; there are 0, 1 and 2"},
      {"NoTracks", midiHeader(1, 0), "the MIDI tune has no tracks"},
      {"Format0WithTwoTracks", midiHeader(0, 2) + track + track,
       "the MIDI tune is of format 0, one track, but its header counts 2"},
      {"TrackCutShort", midiHeader(0, 1) + bytesOf("MTrk") + be32(100) + Bytes{0},
       "the MIDI tune's chunk at offset 14 runs past the end of the file"},
      {"TrackMissing", midiHeader(1, 2) + track,
       "the MIDI tune holds 1 of the 2 tracks its header counts"},
      {"NoTrackAtAll", midiHeader(0, 1), "the MIDI tune holds 0 of the 1 tracks its header counts"},
  };
  // Runs each row twice, in memory and as a stretch of a file, with the same expected text.
  for (const auto& c : cases) expectProblem(midiProblem, c.midi, c.problem, c.name);
}

TEST(RecordLength, FitsWhatThePlayerReadsAsAPositiveSigned32BitLength) {
  // Held in 64 bits, so that largest + 1 is 2147483648 and does not wrap to a negative number
  // before the check sees it.
  constexpr std::uint64_t largest = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(problemText(recordLengthProblem(gifKind, 1)), "");
  EXPECT_EQ(problemText(recordLengthProblem(waveKind, largest)), "");
  // A length of 0 is refused too, so the accepted range runs from 1 to 2147483647.
  EXPECT_EQ(problemText(recordLengthProblem(midiKind, 0)), "the MIDI is empty");
  EXPECT_EQ(problemText(recordLengthProblem(waveKind, largest + 1)),
            "the WAV is 2147483648 bytes; a record holds at most 2147483647");
}

}  // namespace
}  // namespace tamrivo::tool
