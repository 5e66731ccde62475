// The built-in demo's animation, sound and tune are well-formed and play as
// meant.
#include "tools/demo/demo_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>

#include "support/decoded_frames.h"
#include "support/problem_text.h"
#include "tools/gif/gif_summary.h"
#include "tools/player_file/payload_checks.h"
#include "tools/sound/wave_file.h"

namespace tamrivo::tool {
namespace {

using testing::giflibFrames;
using testing::parsedFrames;

// Builds the demo's three payloads in memory and tests each one twice: first with the check the
// tool itself applies (gifRefusal, waveProblem, midiProblem), then by reading its bytes at fixed
// offsets. The sound is read with le32, since RIFF stores numbers low byte first, and the tune
// with be, since MIDI stores them high byte first. Neither reader checks bounds, so the sound and
// tune tests assert a minimum size before they read. The animation is also decoded by two
// independent readers whose frames must agree.
std::uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Shifts in one byte at a time, highest first, so 00 00 00 06 gives 6. More than four bytes would
// not fit the result.
std::uint32_t be(const Bytes& b, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | b[at + static_cast<std::size_t>(i)];
  return value;
}
bool holds(const Bytes& bytes, std::string_view text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(DemoAnimation, IsALoopingTwelveFrameAnimationThePlayerShowsAsABrowserDoes) {
  const Bytes gif = encodeGif(demoAnimation());
  const GifSummary summary = summarizeGif(gif);
  EXPECT_EQ(problemText(gifRefusal(summary)), "");
  EXPECT_EQ(summary.screenWidth, 160);
  EXPECT_EQ(summary.screenHeight, 120);
  EXPECT_EQ(summary.colorCount, 16);
  EXPECT_EQ(summary.frameCount, 12);
  EXPECT_EQ(summary.loopMilliseconds, 960);
  EXPECT_EQ(summary.warnings, std::vector<std::string>{});
  EXPECT_TRUE(holds(gif, "NETSCAPE2.0")) << "browsers loop it too";

  const auto frames = parsedFrames(gif);
  EXPECT_EQ(giflibFrames(gif), frames);
  ASSERT_EQ(frames.size(), 12u);
  // Starts at 1 because each frame is compared with the one before it.
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_NE(frames[i].pixels, frames[i - 1].pixels)
        << "the ball moves between frames " << i - 1 << " and " << i;
  }
  // One palette index per pixel, so 19,200 entries mean that the second frame covers the whole
  // screen.
  EXPECT_EQ(frames[1].pixels.size(), 160u * 120u);
  // The palette holds 13 colours; the rest of the 16-entry table stays unused.
  for (const auto& frame : frames)
    EXPECT_LT(*std::max_element(frame.pixels.begin(), frame.pixels.end()), 13);
}

TEST(DemoSound, IsAShortPcmWaveThatFadesOut) {
  const Bytes wave = demoSound();
  EXPECT_EQ(problemText(waveProblem(wave)), "");
  // 44 bytes are the 12 of the RIFF header, 24 of a plain fmt chunk and 8 of the data chunk's
  // header. A longer fmt chunk would move "data" away from offset 36.
  ASSERT_GE(wave.size(), 44u);
  EXPECT_EQ(le32(wave, 4), wave.size() - 8) << "RIFF size";
  EXPECT_EQ(std::string(wave.begin() + 36, wave.begin() + 40), "data");
  EXPECT_EQ(le32(wave, 40), wave.size() - 44) << "data size";
  const std::uint32_t bytesPerSecond = le32(wave, 28);
  EXPECT_LT(le32(wave, 40), bytesPerSecond) << "shorter than a second, so shorter than the loop";

  auto sample = [&](std::size_t i) {
    // The cast restores the sign: the bytes FF FF combine to 65535, which becomes -1.
    return static_cast<std::int16_t>(wave[44 + 2 * i] | wave[45 + 2 * i] << 8);
  };
  const std::size_t count = (wave.size() - 44) / 2;
  int loudest = 0;
  for (std::size_t i = 0; i < count / 4; ++i) loudest = std::max(loudest, std::abs(sample(i)));
  EXPECT_GT(loudest, 8000);
  EXPECT_LT(std::abs(sample(count - 1)), 2000) << "no click at the end";
}

TEST(DemoTune, IsAFormatZeroMidiFileWhoseNotesAllEnd) {
  const Bytes midi = demoTune();
  EXPECT_EQ(problemText(midiProblem(midi)), "");
  // 14 bytes of header chunk and 8 of track header come before the first event.
  ASSERT_GE(midi.size(), 22u);
  EXPECT_EQ(be(midi, 4, 4), 6u) << "header length";
  EXPECT_EQ(be(midi, 8, 2), 0u) << "format 0";
  EXPECT_EQ(be(midi, 10, 2), 1u) << "one track";
  EXPECT_EQ(std::string(midi.begin() + 14, midi.begin() + 18), "MTrk");
  EXPECT_EQ(be(midi, 18, 4), midi.size() - 22) << "the track runs to the end of the file";

  // Walk the events: delta time, then a meta event or a channel message.
  std::map<int, int> sounding;
  int notes = 0;
  std::size_t at = 22;
  bool ended = false;
  while (at < midi.size() && !ended) {
    while (midi[at] & 0x80) ++at;  // variable-length delta
    ++at;
    // Each event must spell out its status byte. With running status a data byte below 0x80 would
    // land here and fail the assertion further down.
    const std::uint8_t status = midi[at++];
    if (status == 0xFF) {
      ended = midi[at] == 0x2F;
      // Skips the type, a length of a single byte and the data; the end of track, FF 2F 00, moves
      // on by 2.
      at += 2 + midi[at + 1];
    } else if ((status & 0xF0) == 0xC0) {
      at += 1;
    } else {
      ASSERT_TRUE((status & 0xF0) == 0x90 || (status & 0xF0) == 0x80) << "status " << int{status};
      const int key = midi[at];
      // A new key starts at 0, so a balanced one returns there. Note-ons count up whatever their
      // velocity, so a note has to end with an 0x8n event.
      sounding[key] += (status & 0xF0) == 0x90 ? 1 : -1;
      notes += (status & 0xF0) == 0x90;
      at += 2;
    }
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(at, midi.size()) << "the end of track is the last event";
  EXPECT_GE(notes, 8);
  for (const auto& [key, count] : sounding) EXPECT_EQ(count, 0) << "key " << key;
}

}  // namespace
}  // namespace tamrivo::tool
