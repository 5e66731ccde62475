// Clips made by ffmpeg in the test, packed as a user packs them: the
// player's pictures against ffmpeg's own decode at the same size and rate,
// its frame times against the clip's, its sound; every bad clip refused with
// no file left; `info` on a clip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "support/picture_oracles.h"
#include "support/problem_text.h"
#include "support/temp_dir.h"
#include "tools/cli/info_command.h"
#include "tools/pack/pack_pipeline.h"
#include "tools/player_file/player_lookup.h"
#include "tools/sound/wave_file.h"

namespace tamrivo::tool {
namespace {

namespace fs = std::filesystem;
using namespace tamrivo::testing;

// GTEST_SKIP returns from the function it stands in, so this has to be a macro expanded in the
// test body: in a helper it would end only the helper and the test would run on. Each test expands
// it before its first ffmpeg command.
#define SKIP_WITHOUT_FFMPEG()                                                       \
  if (!haveCommand("ffmpeg") || !haveCommand("ffprobe")) {                          \
    GTEST_SKIP() << "ffmpeg is not installed: the set-up installs Debian's ffmpeg"; \
  }

// Inputs of ffmpeg's own test sources, one second unless told.
const std::string pictures = "-f lavfi -i testsrc=size=64x48:rate=30:duration=1 ";
const std::string sine22k = "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 ";
// The space at the end lets further options be appended without gluing words together, as in the
// input strings above.
const std::string h264 = "-c:v libx264 -pix_fmt yuv420p ";

// A clip that ffmpeg makes with `arguments` in `dir`.
fs::path makeClip(const TempDir& dir, const std::string& name, const std::string& arguments) {
  // The name's extension matters, since ffmpeg picks the container from it: the same options make
  // an MP4 as clip.mp4 and a QuickTime file as clip.mov.
  const fs::path clip = dir.path() / name;
  const std::string command =
      "ffmpeg -v error -nostdin -y " + arguments + " '" + clip.string() + "'";
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void. A failed command is
  // therefore recorded, and the path is returned although the file may be missing.
  EXPECT_EQ(runQuietly(command), 0) << command;
  return clip;
}

// One pack's result with the payloads read back out of the written player, so that the tests judge
// the file and not only the report. After a refusal `gif` and `sound` stay empty.
struct Packed {
  Outcome<PackedPlayer> player;
  Bytes gif;
  // Unset for a refused pack, for a player without a sound payload and for a payload that cannot
  // be read as a WAV.
  std::optional<WaveSound> sound;
};

// Packs `clip` and reads the player back. The clip and the output path overwrite whatever
// `choices` held for them; the other choices pass through.
Packed packClip(const fs::path& clip, const PackSettings& choices = {}) {
  PackSettings settings = choices;
  settings.animation = clip;
  // The player lands beside the clip. A second pack of the same clip thus uses the same path, and
  // the test of refusals can look for leftovers in one folder.
  settings.out = clip.parent_path() / "player.exe";
  Packed packed{packPlayer(settings), {}, {}};
  // A refusal has written no player to look into, so the payload reads below must not run.
  if (!packed.player) return packed;
  // An unreadable GIF payload becomes empty bytes here and has to show up in the caller's checks.
  packed.gif = valueOf(readFoundPayload(settings.out, gifKind)).value_or(Bytes{});
  // Asked first, because having no sound payload is a proper result for a silent player and not a
  // failed read.
  if (lookUp(settings.out, waveKind).present()) {
    const Outcome<ByteSource> wave = foundPayload(settings.out, waveKind);
    if (wave) packed.sound = valueOf(readWave(*wave));
  }
  return packed;
}

// A row of ffmpeg options and what the player must show for them. The numbers describe the player
// and not the clip: a source of 30 fps has 25 here, and Opus sound has 44100.
struct ClipCase {
  const char* name;
  std::string file;
  std::string arguments;  // for ffmpeg
  // Needed for the turned clip, whose rotation is set as metadata while the encoded video is
  // copied as it is.
  std::string remuxed;    // ffmpeg's options for a copy of that clip, which is packed instead
  // `frames` counts pictures at `rate`. For the variable clip the 30th source frame starts at 0.5
  // + 14/10 = 1.9 s, so 48 frames at 25 fps, 1.92 s, just reach it.
  int width, height, rate, frames;
  int soundRate;  // 0: a silent player
  int channels;
};

class PackedClips : public ::testing::TestWithParam<ClipCase> {};

// The player shows ffmpeg's own pictures, each at least as close as a GIF
// of 256 colours can be, ending where the clip's frames end, with the
// clip's sound.
TEST_P(PackedClips, ShowThePicturesAndPlayTheSoundOfTheClip) {
  SKIP_WITHOUT_FFMPEG();
  const ClipCase& clip = GetParam();
  TempDir dir;
  fs::path file = makeClip(dir, clip.file, clip.arguments);
  if (!clip.remuxed.empty()) {
    // The prefix goes before the name so that the extension, and with it the container, stays the
    // same. From here on `file` is the copy, which is both packed and decoded for the reference.
    file = makeClip(dir, "copy-" + clip.file, "-i '" + file.string() + "' -c copy " + clip.remuxed);
  }
  const Packed packed = packClip(file);
  // Has to stop the test on a refusal: the lines below read through `packed.player`.
  ASSERT_TRUE(packed.player) << packed.player.problem().text;

  const Timeline shown = playerTimeline(packed.gif);
  ASSERT_EQ(shown.width, clip.width);
  ASSERT_EQ(shown.height, clip.height);
  const std::vector<RgbPicture> expected = ffmpegPictures(file, clip.width, clip.height, clip.rate);
  // ffmpeg's decode may come out one picture short of the expected count; the loop below then
  // repeats the last picture for the final frame.
  ASSERT_GE(expected.size(), static_cast<std::size_t>(clip.frames - 1));
  Timeline reference{clip.width, clip.height, {}};
  for (int i = 0; i < clip.frames; ++i) {
    // Both times are counted from the clip's start and not added up frame by frame, so rounding
    // cannot pile up. At 25 fps frame 1 runs from 4 to 8 hundredths, and 25 frames end at exactly
    // 100.
    const int end = (i + 1) * 100 / clip.rate;
    const int start = i * 100 / clip.rate;
    reference.frames.push_back(
        {expected[std::min<std::size_t>(i, expected.size() - 1)], end - start});
  }
  EXPECT_EQ(loopHundredths(shown), loopHundredths(reference));
  // No frame is split into images that show part of it for a hundredth.
  for (const TimedPicture& frame : shown.frames) EXPECT_GE(frame.hundredths, 100 / clip.rate);
  // The comparison goes by time and not by frame number, as the player's GIF may divide the loop
  // into other frames than the reference. There is one picture for each reference frame.
  const std::vector<RgbPicture> atEnds = picturesAtFrameEnds(shown, reference);
  ASSERT_EQ(atEnds.size(), reference.frames.size());
  for (std::size_t i = 0; i < atEnds.size(); ++i) {
    // For samples of 8 bits, 30 dB is a root mean square error of about 8 levels out of 255 (255 /
    // 10^1.5).
    EXPECT_GE(psnr(atEnds[i], reference.frames[i].pixels), 30.0) << "frame " << i;
  }

  if (clip.soundRate == 0) {
    EXPECT_FALSE(packed.sound);
    EXPECT_EQ(packed.player->soundReport, "");
    // The checks below read through `packed.sound`, which is unset for a silent player.
    return;
  }
  ASSERT_TRUE(packed.sound);
  EXPECT_EQ(packed.sound->format.tag, 1);  // PCM
  EXPECT_EQ(packed.sound->format.bitsPerSample, 16);
  EXPECT_EQ(packed.sound->format.sampleRate, static_cast<std::uint32_t>(clip.soundRate));
  EXPECT_EQ(packed.sound->format.channels, clip.channels);
  // One second of 22,050 Hz mono at 16 bits is 44,100 bytes. The tolerance of 0.05 s leaves room
  // for codec blocks: 1,024 AAC samples at 22,050 Hz last about 46 ms.
  const double seconds =
      static_cast<double>(packed.sound->dataBytes) / packed.sound->format.bytesPerSecond;
  EXPECT_NEAR(seconds, static_cast<double>(clip.frames) / clip.rate, 0.05);
  EXPECT_NE(packed.player->soundReport.find("sound: the clip's"), std::string::npos);
}

// googletest puts each row's name into the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Clips, PackedClips,
    ::testing::Values(
        ClipCase{"H264WithAac", "clip.mp4", pictures + sine22k + h264 + "-c:a aac -shortest", "",
                 64, 48, 25, 25, 22050, 1},
        ClipCase{"Vp9WithOpus", "clip.webm",
                 pictures + "-f lavfi -i sine=duration=1 -ac 2 -c:v libvpx-vp9 -deadline realtime "
                            "-c:a libopus",
                 "", 64, 48, 25, 25, 44100, 2},
        ClipCase{"Silent", "clip.mp4", pictures + h264, "", 64, 48, 25, 25, 0, 0},
        ClipCase{"TurnedPhoneClip", "clip.mov",
                 "-f lavfi -i testsrc=size=64x48:rate=20:duration=1 " + h264,
                 "-metadata:s:v:0 rotate=90", 48, 64, 20, 20, 0, 0},
        ClipCase{
            "VariableRate", "clip.mkv",
            pictures + "-vf \"setpts='if(lt(N,15),N/30,0.5+(N-15)/10)/TB'\" -fps_mode vfr " + h264,
            "", 64, 48, 25, 48, 0, 0}),
    [](const ::testing::TestParamInfo<ClipCase>& row) { return std::string(row.param.name); });

// What the clip was and what it became, as a window's summary shows it.
TEST(PackedClip, TheReportSaysWhatTheClipWasAndWhatItBecame) {
  SKIP_WITHOUT_FFMPEG();
  TempDir dir;
  const fs::path clip = makeClip(dir, "clip.mp4", pictures + sine22k + h264 + "-c:a aac");
  PackSettings settings;
  // A box, not the final size: 64x48 is halved to 32x24 to keep its shape, which is the size the
  // report must give.
  settings.clip.fit = {32, 32};
  settings.clip.framesPerSecond = 10;
  const Packed fitted = packClip(clip, settings);
  ASSERT_TRUE(fitted.player) << fitted.player.problem().text;
  EXPECT_THAT(fitted.player->gifReport,
              ::testing::StartsWith("GIF: made for the player from a 1 s MP4 clip of H.264, 64x48 "
                                    "at 30 fps, fitted to 32x24 at 10 fps, AAC sound 22.05 kHz "
                                    "mono: canvas 32x24"));
  // The fit and the rate stay set from the first pack, so only the words about the sound may
  // change.
  settings.clip.sound = false;
  const Packed silent = packClip(clip, settings);
  ASSERT_TRUE(silent.player) << silent.player.problem().text;
  EXPECT_THAT(silent.player->gifReport, ::testing::HasSubstr("10 fps, its AAC sound left out:"));
}

TEST(PackedClip, TheSoundIsLeftOutOrReplacedAsAsked) {
  SKIP_WITHOUT_FFMPEG();
  TempDir dir;
  const fs::path clip = makeClip(dir, "clip.mp4", pictures + sine22k + h264 + "-c:a aac");
  PackSettings settings;
  settings.clip.sound = false;
  const Packed silent = packClip(clip, settings);
  ASSERT_TRUE(silent.player) << silent.player.problem().text;
  EXPECT_FALSE(silent.sound);

  // 8,000 Hz differs from the clip's 22,050, so the rate found in the player tells which of the
  // two sounds went in.
  const fs::path wave =
      makeClip(dir, "other.wav", "-f lavfi -i sine=sample_rate=8000:duration=0.5");
  // Back to the defaults: otherwise the choice to leave out the clip's sound would still be set
  // for this pack.
  settings = {};
  settings.wave = wave;
  const Packed replaced = packClip(clip, settings);
  ASSERT_TRUE(replaced.player) << replaced.player.problem().text;
  ASSERT_TRUE(replaced.sound);
  EXPECT_EQ(replaced.sound->format.sampleRate, 8000u);
}

TEST(PackedClip, FromAndLengthCutTheFramesAndTheSoundAlike) {
  SKIP_WITHOUT_FFMPEG();
  TempDir dir;
  const fs::path clip = makeClip(dir, "clip.mp4",
                                 "-f lavfi -i testsrc=size=64x48:rate=10:duration=3 "
                                 "-f lavfi -i sine=sample_rate=8000:duration=3 " +
                                     h264 + "-c:a aac");
  // From 1 s for 1.5 s at 10 fps gives 15 frames of 10 hundredths, the 150 checked below.
  PackSettings settings;
  settings.clip.from = 1;
  settings.clip.length = 1.5;
  settings.clip.fit = {32, 32};
  const Packed packed = packClip(clip, settings);
  ASSERT_TRUE(packed.player) << packed.player.problem().text;
  const Timeline shown = playerTimeline(packed.gif);
  EXPECT_EQ(shown.width, 32);
  EXPECT_EQ(shown.height, 24);
  EXPECT_EQ(loopHundredths(shown), 150);
  // Decoded from the clip's start, uncut, so index 10 at 10 fps is the picture at 1 s. The size
  // check keeps that index in range.
  const std::vector<RgbPicture> whole = ffmpegPictures(clip, 32, 24, 10);
  ASSERT_GE(whole.size(), 11u);
  EXPECT_GE(psnr(shown.frames.front().pixels, whole[10]), 30.0);  // the frame at 1 s
  ASSERT_TRUE(packed.sound);
  EXPECT_NEAR(static_cast<double>(packed.sound->dataBytes) / packed.sound->format.bytesPerSecond,
              1.5, 0.05);
}

// A clip to be refused: ffmpeg makes it sound, then `spoil` may damage the file and `choose` may
// alter the settings.
struct BadClip {
  const char* name;
  std::string file;
  std::string arguments;  // for ffmpeg; empty: the file is `bytes`
  std::string problem;    // a part of it
  // Both hooks are empty by default and are tested before use, since calling an empty
  // std::function throws.
  std::function<void(const fs::path&)> spoil = {};
  std::function<void(PackSettings&)> choose = {};
};

class BadClips : public ::testing::TestWithParam<BadClip> {};

TEST_P(BadClips, AreRefusedWithNoFileLeft) {
  SKIP_WITHOUT_FFMPEG();
  const BadClip& bad = GetParam();
  TempDir dir;
  const fs::path clip = makeClip(dir, bad.file, bad.arguments);
  if (bad.spoil) bad.spoil(clip);
  PackSettings settings;
  if (bad.choose) bad.choose(settings);
  const Packed packed = packClip(clip, settings);
  // An accepted clip gives an empty problem text, in which the expected part is not found, so a
  // pack that wrongly succeeds fails here too.
  EXPECT_NE(problemText(packed.player).find(bad.problem), std::string::npos)
      << problemText(packed.player);
  // Lists everything in the folder, so a half-written file under another name would show as well
  // as player.exe. With one entry expected, the order of the listing does not matter.
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{clip});
}

// The first `share` of the file.
std::function<void(const fs::path&)> cutTo(double share) {
  // `share` is captured by value because the lambda outlives this call. The product is cut to
  // whole bytes: half of 10,001 is 5,000.
  return [share](const fs::path& file) {
    fs::resize_file(file, static_cast<std::uintmax_t>(fs::file_size(file) * share));
  };
}

// An MP4's index normally comes last, so a cut loses it and ffprobe fails; with +faststart it
// comes first, and the damage shows only later. For the long clip, 2,700 s at 25 fps would be
// 67,500 frames: 65,536 / 25 gives 2621.4 s, and 65,536 / 2,700 gives 24 fps.
INSTANTIATE_TEST_SUITE_P(
    Clips, BadClips,
    ::testing::Values(
        BadClip{"CutWithItsIndexAtTheEnd", "clip.mp4", pictures + h264,
                "ffprobe cannot read the clip: ", cutTo(0.5)},
        BadClip{
            "CutWithItsIndexFirst", "clip.mp4",
            "-f lavfi -i testsrc=size=64x48:rate=30:duration=2 " + h264 + "-movflags +faststart",
            "the file is cut or damaged", cutTo(0.6)},
        BadClip{"NoVideoTrack", "clip.mp4", sine22k + "-c:a aac", "the clip has no video track"},
        BadClip{"NoFrames", "clip.mp4", pictures + "-frames:v 0 " + h264,
                "the clip has no video track"},
        BadClip{"GarbageAfterItsSignature", "clip.mp4", pictures + h264,
                "ffprobe cannot read the clip: ",
                [](const fs::path& file) {
                  // Twelve bytes keep the size, type and brand of the MP4's first box. Growing the
                  // file again fills the rest with zeros, so it still looks like a clip but holds
                  // none.
                  fs::resize_file(file, 12);
                  fs::resize_file(file, 4096);
                }},
        BadClip{"TooLongForThePlayer",
                "clip.mp4",
                "-f lavfi -i testsrc=size=64x48:rate=1:duration=2700 " + h264,
                "more than the player's 65,536; --length 2621.4 s or --fps 24 would fit",
                {},
                [](PackSettings& settings) { settings.clip.framesPerSecond = 25; }},
        BadClip{"StartedPastItsEnd",
                "clip.mp4",
                pictures + h264,
                "--from 2 s starts past the clip's end at 1 s",
                {},
                [](PackSettings& settings) { settings.clip.from = 2; }},
        BadClip{"KeptAsAGif",
                "clip.mp4",
                pictures + h264,
                "--keep-gif keeps a GIF as it is",
                {},
                [](PackSettings& settings) { settings.keepGif = true; }}),
    [](const ::testing::TestParamInfo<BadClip>& row) { return std::string(row.param.name); });

// Hides ffmpeg by pointing PATH at a folder that holds only the clip. The clip has to be made
// before that.
TEST(PackedClip, WithoutFfmpegTheRefusalNamesThePackage) {
  SKIP_WITHOUT_FFMPEG();
  TempDir dir;
  const fs::path clip = makeClip(dir, "clip.mp4", pictures + h264);
  // Copied into a string, as the pointer from getenv may no longer be valid after setenv.
  const std::string path = std::getenv("PATH");
  setenv("PATH", dir.path().c_str(), 1);
  const Packed packed = packClip(clip);
  // Restored before the checks, because PATH belongs to the whole process and later tests need
  // ffmpeg again.
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(problemText(packed.player),
            "ffprobe is not installed: clips are decoded by Debian's package ffmpeg (apt-get "
            "install ffmpeg)");
  EXPECT_FALSE(fs::exists(dir.path() / "player.exe"));
}

TEST(ClipInfo, SaysWhatTheClipHoldsAndWhatPackMakesOfIt) {
  SKIP_WITHOUT_FFMPEG();
  TempDir dir;
  // -shortest ends the file with its shorter track, so that sound running on cannot lengthen the
  // clip past the 1 s in the expected text.
  const fs::path clip = makeClip(dir, "clip.mp4", pictures + sine22k + h264 + "-c:a aac -shortest");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(runInfo(clip, {out, err}), exitSuccess) << err.str();
  // The whole output is compared, so any change of wording shows here. The memory figure is one
  // byte a pixel: 64 x 48 x 25 = 76,800.
  EXPECT_EQ(out.str(),
            clip.string() +
                ": a clip\n"
                "clip: MP4, H.264 video 64x48, 30 fps, 1 s, AAC sound, "
                "22,050 Hz, mono\n"
                "pack makes 64x48 at 25 fps: 25 frames over 1 s, 76,800 bytes of the "
                "player's memory for the frames, the clip's sound as the player's WAV\n");
}

}  // namespace
}  // namespace tamrivo::tool
