// Checks of the sound payloads and of the record length.
#include <gtest/gtest.h>

#include <limits>

#include "support/gif_testing.h"
#include "support/player_file.h"
#include "support/temp_dir.h"
#include "tools/built_in_stub.h"
#include "tools/payload_checks.h"

namespace tamrivo::tool {
namespace {

using testing::bytesOf;
using testing::payloadRecord;
using testing::windowsProgram;

using testing::Bytes;
using testing::operator+;

Bytes le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// "RIFF", size, "WAVE", then the chunks.
Bytes riffWave(const Bytes& chunks) {
  return bytesOf("RIFF") + le32(4 + chunks.size()) + bytesOf("WAVE") + chunks;
}
Bytes chunk(const std::string& id, const Bytes& data) {
  return bytesOf(id) + le32(data.size()) + data;
}
const Bytes pcmFormat = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};

TEST(WaveCheck, AcceptsRiffWaveWithAFormatChunkAndSaysWhatIsWrongOtherwise) {
  struct Case {
    const char* name;
    Bytes wave;
    const char* problem;
  } cases[] = {
      {"FormatFirst", riffWave(chunk("fmt ", pcmFormat) + chunk("data", {0, 0})), ""},
      // An odd-sized chunk is followed by a pad byte before the next one.
      {"FormatAfterOddChunk",
       riffWave(chunk("LIST", {1, 2, 3}) + Bytes{0} + chunk("fmt ", pcmFormat)), ""},
      {"NoFormatChunk", riffWave(chunk("data", {0, 0})), "the WAV sound has no \"fmt \" chunk"},
      {"FormatHiddenByAWrongPad", riffWave(chunk("LIST", {1, 2, 3}) + chunk("fmt ", pcmFormat)),
       "the WAV sound has no \"fmt \" chunk"},
      {"ChunkSizeBeyondTheEnd",
       riffWave(bytesOf("data") + le32(0xFFFFFFF0) + chunk("fmt ", pcmFormat)),
       "the WAV sound has no \"fmt \" chunk"},
      {"BigEndianRifx", bytesOf("RIFX") + le32(4) + bytesOf("WAVE"),
       "not a WAV sound: it does not start with a RIFF/WAVE header"},
      {"RiffButNotWave", bytesOf("RIFF") + le32(4) + bytesOf("AVI ") + chunk("fmt ", pcmFormat),
       "not a WAV sound: it does not start with a RIFF/WAVE header"},
      {"Empty", {}, "not a WAV sound: it does not start with a RIFF/WAVE header"},
  };
  for (const auto& c : cases) EXPECT_EQ(waveProblem(c.wave), c.problem) << c.name;
}

TEST(StubCheck, WantsAWindowsGuiProgramWithoutRecordHeadsAndSaysWhatIsWrong) {
  const std::string notGui = "the stub is not a Windows GUI program: ";
  const Bytes program = windowsProgram();
  Bytes peMovedAway = program;
  peMovedAway[0x3C] = 0x44;
  Bytes shortOptionalHeader = program;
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
  for (const auto& c : cases) EXPECT_EQ(stubProblem(c.stub), c.problem) << c.name;
}

TEST(StubCheck, AcceptsTheBuiltPlayers) {
  EXPECT_EQ(stubProblem(builtInStub()), "");
  const Bytes x86_64Player = testing::readAll(TAMRIVO_WIN64_PLAYER);
  ASSERT_FALSE(x86_64Player.empty()) << TAMRIVO_WIN64_PLAYER;
  EXPECT_EQ(stubProblem(x86_64Player), "");
}

TEST(MidiCheck, WantsTheHeaderChunkFirst) {
  EXPECT_EQ(midiProblem(bytesOf("MThd") + Bytes{0, 0, 0, 6, 0, 0, 0, 1, 0, 96}), "");
  EXPECT_EQ(midiProblem(bytesOf("MTrk")), "not a MIDI tune: it does not start with \"MThd\"");
  EXPECT_EQ(midiProblem(bytesOf("MTh")), "not a MIDI tune: it does not start with \"MThd\"");
  EXPECT_EQ(midiProblem(bytesOf("RIFF....RMIDMThd")),
            "not a MIDI tune: it does not start with \"MThd\"");
}

TEST(RecordLength, FitsWhatThePlayerReadsAsAPositiveSigned32BitLength) {
  constexpr std::uint64_t largest = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(recordLengthProblem(gifKind, 1), "");
  EXPECT_EQ(recordLengthProblem(waveKind, largest), "");
  EXPECT_EQ(recordLengthProblem(midiKind, 0), "the MIDI is empty");
  EXPECT_EQ(recordLengthProblem(waveKind, largest + 1),
            "the WAV is 2147483648 bytes; a record holds at most 2147483647");
}

}  // namespace
}  // namespace tamrivo::tool
