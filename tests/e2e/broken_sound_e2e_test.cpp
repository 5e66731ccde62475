// Players whose sound records lie about their lengths and fields, run under
// Wine with a sound device, so that Wine's sound code really opens and
// parses what the player hands it: the player leaves such a sound out and
// the window, the other sound and the exit code are as usual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "e2e/player_files.h"
#include "e2e/wine_session.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

namespace tamrivo::e2e {
namespace {

namespace fs = std::filesystem;
using testing::payloadRecord;
using testing::operator+;

constexpr char playerTitle[] = "Quenlor Animation Player";
constexpr auto startLimit = 60s;
constexpr auto exitLimit = 30s;

// A HOME whose ALSA configuration makes the default device ALSA's null
// plugin: a device that takes the sound and plays it nowhere.
class NullSoundDevice {
 public:
  NullSoundDevice() {
    home_.write(".asoundrc", testing::bytesOf("pcm.!default { type null }\n"));
    if (const char* home = std::getenv("HOME")) saved_ = home;
    setenv("HOME", home_.path().c_str(), 1);
  }
  ~NullSoundDevice() {
    if (saved_) {
      setenv("HOME", saved_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  NullSoundDevice(const NullSoundDevice&) = delete;
  NullSoundDevice& operator=(const NullSoundDevice&) = delete;

 private:
  testing::TempDir home_;
  std::optional<std::string> saved_;
};

const Bytes samples(8000, 0x80);

Bytes pcmWith(const Bytes& formatChunk, const Bytes& dataChunk) {
  return testing::riffWave(formatChunk + dataChunk);
}
Bytes pcmFields(std::uint16_t channels, std::uint16_t blockAlign) {
  return testing::waveFormatFields(1, channels, 8000, 8000u * blockAlign, blockAlign, 8);
}
const Bytes dataChunk = testing::riffChunk("data", samples);

struct BrokenSound {
  const char* name;
  Bytes wave;
  Bytes midi;
  friend std::ostream& operator<<(std::ostream& out, const BrokenSound& c) { return out << c.name; }
};

class BrokenSoundPlayer : public OnWindows<std::tuple<WindowsBuild, BrokenSound>> {
 protected:
  void SetUp() override {
    if (const std::string why = whyCannotRun(windows(), windows().player); !why.empty()) {
      GTEST_SKIP() << why;
    }
    for (const char* name : {"tamrivo.wav", "tamrivo.mid"}) fs::remove(wineTempFolder() / name);
  }
  testing::TempDir dir_;
};

// Whether the player still runs, or how it ended: a crash and a quiet exit
// read apart in a failure.
std::string standing(PlayerRun& run) {
  if (run.running()) return "still runs";
  const std::optional<int> code = run.waitForExit(std::chrono::milliseconds(0));
  return code ? "ended with exit code " + std::to_string(*code) : "ended";
}

TEST_P(BrokenSoundPlayer, ShowsItsWindowEndsWithZeroAndLeavesNoTempFile) {
  const BrokenSound& c = testCase();
  GifImage image = solidImage(0, 0, 64, 48, 1, 100);
  const Bytes gif = encodeGif(GifPicture{64, 48, {{255, 255, 255}, {255, 0, 0}}, {image}});
  const fs::path player = dir_.write(
      "player.exe",
      playerWithRecords(windows().player.string(), {payloadRecord("MIDI_BEGINS_HERE", c.midi),
                                                    payloadRecord("WAVE_BEGINS_HERE", c.wave),
                                                    payloadRecord("GIF_BEGINS_HERE", gif)}));
  const NullSoundDevice device;
  PlayerRun run(windows(), player);
  const std::string window = run.waitForWindow(playerTitle, startLimit);
  ASSERT_FALSE(window.empty()) << "no window; the player " << standing(run) << "\n"
                               << run.visibleWindowNames();
  run.typeKeys(window, "alt+F4");
  EXPECT_EQ(run.waitForExit(exitLimit), 0);
  EXPECT_FALSE(fs::exists(wineTempFolder() / "tamrivo.wav"));
  EXPECT_FALSE(fs::exists(wineTempFolder() / "tamrivo.mid"));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, BrokenSoundPlayer,
    eachWindowsBuildWith(::testing::Values(
        BrokenSound{"FormatChunkClaimsTwoGiB",
                    pcmWith(testing::bytesOf("fmt ") + testing::le32(0x80000000) + pcmFields(1, 1),
                            dataChunk),
                    tinyMidi()},
        BrokenSound{"BlockAlignZero",
                    pcmWith(testing::riffChunk("fmt ", pcmFields(1, 0)), dataChunk), tinyMidi()},
        BrokenSound{"NoChannels", pcmWith(testing::riffChunk("fmt ", pcmFields(0, 1)), dataChunk),
                    tinyMidi()},
        BrokenSound{"ChannelsAllOnes",
                    pcmWith(testing::riffChunk("fmt ", pcmFields(0xFFFF, 1)), dataChunk),
                    tinyMidi()},
        BrokenSound{"DataClaimsAllOnes",
                    pcmWith(testing::riffChunk("fmt ", pcmFields(1, 1)),
                            testing::bytesOf("data") + testing::le32(0xFFFFFFFF) + samples),
                    tinyMidi()},
        BrokenSound{
            "TrackClaimsTwoGiBAndHoldsNothing", tinyWave(),
            testing::midiHeader(1) + testing::bytesOf("MTrk") + testing::be32(0x7FFFFFFF)})),
    RowName());

}  // namespace
}  // namespace tamrivo::e2e
