// Checks of the sound payloads and of the record length.
#include <gtest/gtest.h>

#include <limits>

#include "support/gif_testing.h"
#include "support/player_file.h"
#include "tools/payload_checks.h"

namespace tamrivo::tool {
namespace {

using testing::bytesOf;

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
