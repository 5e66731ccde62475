// Clips packed by the Windows tool, which decodes them through Media
// Foundation under Wine, and the players it writes checked natively: the
// Linux tool takes the GIF and the WAV out, and ffmpeg's own decode of the
// same clip at the same size and rate is the oracle for the pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "e2e/wine_session.h"
#include "support/picture_oracles.h"
#include "support/temp_dir.h"

namespace tamrivo::e2e {
namespace {

namespace fs = std::filesystem;

// Both sides are even, as yuv420p needs: it stores one chroma sample for each 2 × 2 block of
// pixels.
constexpr int width = 64;
constexpr int height = 48;
constexpr int packedRate = 25;  // pack's default for a 30 fps clip
constexpr int seconds = 2;

// One clip to make and what its player must hold. The sound and size fields are expectations,
// checked against the extracted WAV and GIF; they do not steer the encoding.
struct ClipCase {
  const char* name;
  const char* file;
  std::string codecs;  // ffmpeg's options for the clip's video and sound
  int soundRate;       // of the player's WAV
  int channels;
  // Empty when the clip is encoded straight into `file`, with no second ffmpeg run.
  std::string turn = "";   // ffmpeg's options for a copy of the clip that a video player turns
  int shownWidth = width;  // upright, as a video player shows it
  int shownHeight = height;
};

class WindowsClips : public OnWindows<std::tuple<WindowsBuild, ClipCase>> {
 protected:
  // A skip raised here keeps the test body from running, so a machine without Wine or ffmpeg
  // reports skips rather than failures.
  void SetUp() override {
    if (const std::string why = whyCannotRun(windows(), windows().tool); !why.empty()) {
      GTEST_SKIP() << why;
    }
    if (!testing::haveCommand("ffmpeg")) {
      GTEST_SKIP() << "the clips are made by ffmpeg, which the set-up installs";
    }
  }

  // A fixture member, so each case has its own: the cases all write the same names, such as
  // player.exe and pack.txt.
  testing::TempDir dir;
};

TEST_P(WindowsClips, BecomePlayersThatShowAndPlayTheClip) {
  const ClipCase& clip = testCase();
  const std::string made = clip.turn.empty() ? clip.file : "source.mp4";
  const std::string make =
      "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=" + std::to_string(width) + "x" +
      std::to_string(height) + ":rate=30:duration=" + std::to_string(seconds) +
      " -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) + " " + clip.codecs +
      " -shortest " + made;
  ASSERT_EQ(runIn(dir.path(), make), 0) << make;
  // The streams are copied, not encoded again: the stored pictures stay 64 × 48 and only the
  // rotation tag is new, so the upright 48 × 64 must come from whoever reads the tag.
  if (!clip.turn.empty()) {
    ASSERT_EQ(runIn(dir.path(), "ffmpeg -v error -nostdin -y -i " + made + " -c copy " + clip.turn +
                                    " " + clip.file),
              0);
  }

  const int packed =
      runUnderWine(windows(), dir.path(), windows().tool,
                   std::string("pack ") + clip.file + " -o player.exe > pack.txt 2>&1");
  const std::string said = commandOutput("cat '" + (dir.path() / "pack.txt").string() + "'");
  // Only a failure with one of these messages counts as a missing decoder. Any other non-zero exit
  // reaches the assertion below and fails with the tool's output.
  if (packed != 0 && (said.find("cannot decode") != std::string::npos ||
                      said.find("Media Foundation cannot read") != std::string::npos)) {
    GTEST_SKIP() << "Wine's Media Foundation cannot decode this clip here: " << said;
  }
  ASSERT_EQ(packed, 0) << said;
  const std::string size = std::to_string(clip.shownWidth) + "x" + std::to_string(clip.shownHeight);
  // A wrong canvas alone does not excuse the case. It is skipped only if `info` reports no turn
  // either; a turn that is reported but not applied goes on and fails the size check below.
  if (!clip.turn.empty() && said.find("canvas " + size) == std::string::npos) {
    runUnderWine(windows(), dir.path(), windows().tool,
                 std::string("info ") + clip.file + " > info.txt 2>&1");
    const std::string info = commandOutput("cat '" + (dir.path() / "info.txt").string() + "'");
    if (info.find("turned") == std::string::npos) {
      GTEST_SKIP() << "Wine's Media Foundation reports no turn for this clip "
                      "(MF_MT_VIDEO_ROTATION): "
                   << info;
    }
  }

  const std::string tool = std::string("'") + TAMRIVO_TOOL + "'";
  ASSERT_EQ(runIn(dir.path(), tool + " extract player.exe parts > /dev/null"), 0);
  const std::string info =
      commandOutput("cd '" + dir.path().string() + "' && " + tool + " info player.exe");
  EXPECT_NE(info.find("GIF: " + size + " logical screen"), std::string::npos) << info;
  EXPECT_NE(info.find(std::to_string(seconds * 1000) + " ms per loop"), std::string::npos)
      << "one pass lasts as long as the clip: " << info;

  // Both sides are sampled at 25 frames a second, so picture i of each is the same moment: 2 s
  // give 50 pictures.
  const std::vector<testing::RgbPicture> expected = testing::ffmpegPictures(
      dir.path() / clip.file, clip.shownWidth, clip.shownHeight, packedRate);
  const std::vector<testing::RgbPicture> shown = testing::ffmpegPictures(
      dir.path() / "parts" / "animation.gif", clip.shownWidth, clip.shownHeight, packedRate);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(seconds * packedRate));
  // The loop indexes both lists by one counter, so a difference in length has to stop the test
  // here.
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Equality is out of reach, since a GIF frame has at most 256 colours and two decoders are
    // involved. For 8-bit samples 30 dB is a root-mean-square error of about 8 of 255.
    EXPECT_GE(testing::psnr(shown[i], expected[i]), 30.0) << "frame " << i;
  }

  const Bytes wave = testing::readAll(dir.path() / "parts" / "sound.wav");
  // The size of a plain PCM WAV header; the furthest read below takes bytes 40 to 43.
  ASSERT_GE(wave.size(), 44u);
  EXPECT_EQ(littleEndian16(wave.data() + 20), 1u) << "PCM";
  EXPECT_EQ(littleEndian16(wave.data() + 22), static_cast<unsigned>(clip.channels));
  EXPECT_EQ(littleEndian32(wave.data() + 24), static_cast<unsigned>(clip.soundRate));
  EXPECT_EQ(littleEndian16(wave.data() + 34), 16u);
  // The data size over the bytes in a second, at 2 bytes a sample: 44100 Hz mono is 88200 a
  // second, so 2 s are 176400 bytes.
  const double soundSeconds =
      static_cast<double>(littleEndian32(wave.data() + 40)) / (clip.soundRate * clip.channels * 2);
  EXPECT_NEAR(soundSeconds, seconds, 0.05) << "the sound lasts as long as the frames";
}

// The Opus case expects 44100 although Opus decodes at 48000, so it also covers a change of rate.
// The turned case gives height before width, as its upright size is 48 × 64.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowsClips,
    eachWindowsBuildWith(::testing::Values(
        ClipCase{"H264WithAac", "clip.mp4",
                 "-c:v libx264 -pix_fmt yuv420p -ar 44100 -ac 1 -c:a aac", 44100, 1},
        ClipCase{"Vp9WithOpus", "clip.webm",
                 "-c:v libvpx-vp9 -deadline realtime -pix_fmt yuv420p -ac 2 -c:a libopus", 44100,
                 2},
        ClipCase{"TurnedPhoneClip", "clip.mov",
                 "-c:v libx264 -pix_fmt yuv420p -ar 44100 -ac 1 -c:a aac", 44100, 1,
                 "-metadata:s:v:0 rotate=90", height, width})),
    RowName());

}  // namespace
}  // namespace tamrivo::e2e
