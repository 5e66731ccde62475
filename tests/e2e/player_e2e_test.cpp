// The player of each Windows build under Wine and Xvfb, watched the way a
// person would: its window, the colours on the screen, its temporary files,
// its exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include "e2e/player_files.h"
#include "e2e/wine_session.h"
#include "support/temp_dir.h"

namespace tamrivo::e2e {
namespace {

namespace fs = std::filesystem;
using testing::payloadRecord;

constexpr char playerTitle[] = "Quenlor Animation Player";
constexpr char aboutTitle[] = "About Brisquel";

constexpr Rgb white{255, 255, 255};
constexpr Rgb red{255, 0, 0};
constexpr Rgb blue{0, 0, 255};
constexpr Rgb green{0, 255, 0};
// Palette indices of the GIFs below.
constexpr std::uint8_t redIndex = 1;
constexpr std::uint8_t blueIndex = 2;
constexpr std::uint8_t greenIndex = 3;
const std::vector<Rgb> palette = {white, red, blue, green};

constexpr auto startLimit = 60s;  // Wine's first window in a fresh X session
constexpr auto changeLimit = 10s;
constexpr auto exitLimit = 30s;  // includes waiting for the Wine server to end

// 160 × 96, wider than the narrowest window that Windows allows: frame 1 all
// red, frame 2 a blue top-left quarter; a second each.
constexpr int animationWidth = 160;
constexpr int animationHeight = 96;
GifPicture twoFrameAnimation() {
  return GifPicture{animationWidth,
                    animationHeight,
                    palette,
                    {solidImage(0, 0, animationWidth, animationHeight, redIndex, 100),
                     solidImage(0, 0, animationWidth / 2, animationHeight / 2, blueIndex, 100)}};
}

// Sampled points of the animation: in its top-left quarter and outside it.
constexpr int quarterX = 40;
constexpr int quarterY = 24;
constexpr int outsideX = 120;
constexpr int outsideY = 72;

// Where the client area starts: Wine gives each top-level window an X window
// of the menu bar and the client area, the client area at the bottom.
struct Client {
  int left;
  int top;
};

Client clientOf(PlayerRun& run, const std::string& window, int pictureHeight) {
  const Geometry g = run.geometry(window);
  return Client{g.x, g.y + g.height - pictureHeight};
}

template <class Param = WindowsBuild>
class PlayerEndToEndWith : public OnWindows<Param> {
 protected:
  void SetUp() override {
    if (const std::string why = whyCannotRun(this->windows(), this->windows().player);
        !why.empty()) {
      GTEST_SKIP() << why;
    }
    // Left over by an earlier test that failed half-way.
    fs::remove(wavePath());
    fs::remove(midiPath());
    fs::remove(wineTempFolder() / "tamriv1.wav");
  }

  fs::path writePlayer(const std::vector<Bytes>& records, const std::string& name = "player.exe") {
    return dir_.write(name, playerWithRecords(this->windows().player.string(), records));
  }
  fs::path writeFile(const std::string& name, const std::string& text) {
    return dir_.write(name, Bytes(text.begin(), text.end()));
  }

  static fs::path wavePath() { return wineTempFolder() / "tamrivo.wav"; }
  static fs::path midiPath() { return wineTempFolder() / "tamrivo.mid"; }

  static void expectNoTempFiles() {
    EXPECT_FALSE(fs::exists(wavePath())) << wavePath();
    EXPECT_FALSE(fs::exists(midiPath())) << midiPath();
  }

  static void closeAndExpectExitCodeZero(PlayerRun& run, const std::string& window) {
    run.typeKeys(window, "alt+F4");
    EXPECT_EQ(run.waitForExit(exitLimit), 0);
  }

 private:
  testing::TempDir dir_;
};

using PlayerEndToEnd = PlayerEndToEndWith<>;

TEST_P(PlayerEndToEnd, ShowsTheFramesInTurnWithoutScrollBars) {
  PlayerRun run(windows(),
                writePlayer({payloadRecord("GIF_BEGINS_HERE", encodeGif(twoFrameAnimation()))}));
  const std::string window = run.waitForWindow(playerTitle, startLimit);
  ASSERT_FALSE(window.empty()) << "no window titled " << playerTitle
                               << "; visible: " << run.visibleWindowNames();
  const Client client = clientOf(run, window, animationHeight);
  EXPECT_EQ(run.geometry(window).width, animationWidth) << "the client area fits the picture";

  // Frame 1 everywhere; frame 2 changes only the top-left quarter.
  EXPECT_TRUE(run.waitForPixel(client.left + quarterX, client.top + quarterY, red, changeLimit));
  EXPECT_TRUE(run.waitForPixel(client.left + quarterX, client.top + quarterY, blue, changeLimit));
  EXPECT_EQ(run.pixel(client.left + outsideX, client.top + outsideY), red);
  // A scroll bar would cover the right column or the bottom row.
  const int right = client.left + animationWidth - 1;
  const int bottom = client.top + animationHeight - 1;
  EXPECT_EQ(run.pixel(right, client.top), red);
  EXPECT_EQ(run.pixel(right, bottom), red);
  EXPECT_EQ(run.pixel(client.left, bottom), red);

  closeAndExpectExitCodeZero(run, window);
}

// Wine refuses timer delays over 65,535 ms: a frame of 70 seconds is waited
// for in pieces, and the next frame comes after it.
TEST_P(PlayerEndToEnd, FrameLongerThanTheTimersLimitIsFollowedByTheNext) {
  constexpr auto longFrame = 70s;
  GifPicture gif = twoFrameAnimation();
  gif.images[0].delay = 7000;
  PlayerRun run(windows(), writePlayer({payloadRecord("GIF_BEGINS_HERE", encodeGif(gif))}));
  const std::string window = run.waitForWindow(playerTitle, startLimit);
  ASSERT_FALSE(window.empty()) << "no window titled " << playerTitle;
  const Client client = clientOf(run, window, animationHeight);

  EXPECT_TRUE(run.waitForPixel(client.left + quarterX, client.top + quarterY, red, changeLimit));
  EXPECT_TRUE(run.waitForPixel(client.left + quarterX, client.top + quarterY, blue,
                               longFrame + changeLimit));
  closeAndExpectExitCodeZero(run, window);
}

struct WayToEnd {
  const char* name;
  const char* keys;
  friend std::ostream& operator<<(std::ostream& out, const WayToEnd& way) {
    return out << way.name;
  }
};

class EndingThePlayer : public PlayerEndToEndWith<std::tuple<WindowsBuild, WayToEnd>> {};

TEST_P(EndingThePlayer, TempFilesHoldThePayloadsUntilTheEndAndExitCodeIsZero) {
  const Bytes wave = tinyWave();
  const Bytes midi = tinyMidi();
  PlayerRun run(windows(),
                writePlayer({payloadRecord("GIF_BEGINS_HERE", encodeGif(twoFrameAnimation())),
                             payloadRecord("WAVE_BEGINS_HERE", wave),
                             payloadRecord("MIDI_BEGINS_HERE", midi)}));
  const std::string window = run.waitForWindow(playerTitle, startLimit);
  ASSERT_FALSE(window.empty()) << "no window titled " << playerTitle
                               << "; visible: " << run.visibleWindowNames();

  EXPECT_EQ(testing::readAll(wavePath()), wave);
  EXPECT_EQ(testing::readAll(midiPath()), midi);

  run.typeKeys(window, testCase().keys);
  EXPECT_EQ(run.waitForExit(exitLimit), 0);
  expectNoTempFiles();
}

INSTANTIATE_TEST_SUITE_P(Windows, EndingThePlayer,
                         eachWindowsBuildWith(::testing::Values(WayToEnd{"CloseBox", "alt+F4"},
                                                                WayToEnd{"FileExitByKeyboard",
                                                                         "alt+f x"})),
                         RowName());

// Whether the file holds `text`.
bool traceHas(const fs::path& file, const std::string& text) {
  const Bytes bytes = testing::readAll(file);
  return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
}

// The name Wine gives a file of this machine.
std::string windowsName(const fs::path& file) {
  std::string name = "Z:" + file.string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// Two players at once with the same TEMP, where a killed player left its WAV:
// nothing holds that file, so it is taken over; the other player takes the
// next name; each player deletes its own file only.
TEST_P(PlayerEndToEnd, PlayersAtOnceEachUseAndDeleteTheirOwnTempFiles) {
  Bytes otherWave = tinyWave();
  otherWave.back() = 0x81;
  const std::vector<Bytes> waves = {tinyWave(), otherWave};
  const std::vector<std::string> players = {"player0.exe", "player1.exe"};
  std::string script;
  for (std::size_t i = 0; i < players.size(); ++i) {
    const fs::path player =
        writePlayer({payloadRecord("GIF_BEGINS_HERE", encodeGif(twoFrameAnimation())),
                     payloadRecord("WAVE_BEGINS_HERE", waves[i])},
                    players[i]);
    script += (i + 1 < players.size() ? "start " : "") + windowsName(player) + "\r\n";
  }
  const fs::path otherWavePath = wineTempFolder() / "tamriv1.wav";
  fs::create_directories(wineTempFolder());
  std::ofstream(wavePath()) << "left by a killed player";

  PlayerRun run(windows(), writeFile("both.bat", script));
  const auto holds = [](const fs::path& file, const Bytes& wave) {
    return fs::exists(file) && testing::readAll(file) == wave;
  };
  ASSERT_TRUE(waitUntil(
      [&] {
        return (holds(wavePath(), waves[0]) && holds(otherWavePath, waves[1])) ||
               (holds(wavePath(), waves[1]) && holds(otherWavePath, waves[0]));
      },
      startLimit))
      << "the two players did not write their sounds to the two names";
  EXPECT_FALSE(fs::exists(wineTempFolder() / "tamriv2.wav"));
  const fs::path secondsFile = holds(wavePath(), waves[1]) ? wavePath() : otherWavePath;

  run.closeProgram(players[0]);
  EXPECT_TRUE(waitUntil([&] { return !fs::exists(wavePath()) || !fs::exists(otherWavePath); },
                        changeLimit));
  EXPECT_TRUE(holds(secondsFile, waves[1])) << "the first player took the second's file";

  run.closeProgram(players[1]);
  EXPECT_EQ(run.waitForExit(exitLimit), 0);
  expectNoTempFiles();
  EXPECT_FALSE(fs::exists(otherWavePath));
}

std::vector<Bytes> gifWaveAndMidi() {
  return {payloadRecord("GIF_BEGINS_HERE", encodeGif(twoFrameAnimation())),
          payloadRecord("WAVE_BEGINS_HERE", tinyWave()),
          payloadRecord("MIDI_BEGINS_HERE", tinyMidi())};
}

// Wine runs with code page 1252 (see winePrefix()), where the ANSI calls see
// "??" in this name and the player finds nothing in its own file.
TEST_P(PlayerEndToEnd, PlayerWithAChineseNamePlaysAndCleansUp) {
  const fs::path player = writePlayer(gifWaveAndMidi(), "动画.exe");
  const fs::path trace = fs::path(player).replace_filename("winmm-trace.txt");
  PlayerRun run(windows(), {player.string()}, trace);
  const std::string window = run.waitForWindow(playerTitle, startLimit);
  ASSERT_FALSE(window.empty()) << "no window titled " << playerTitle
                               << "; visible: " << run.visibleWindowNames();
  EXPECT_EQ(testing::readAll(wavePath()), tinyWave());
  EXPECT_EQ(testing::readAll(midiPath()), tinyMidi());
  // Without a sound device the played WAV shows in Wine's trace only: its
  // data chunk is found once PlaySound has opened and read the file.
  EXPECT_TRUE(waitUntil([&] { return traceHas(trace, "ckid=data"); }, changeLimit))
      << "PlaySound did not read " << wavePath();

  closeAndExpectExitCodeZero(run, window);
  expectNoTempFiles();
}

// A TEMP under a user name such as this, on a Western system. (Wine's winmm
// opens sound files through the ANSI code page, so under Wine no sound is
// heard from this folder whatever the player does.)
TEST_P(PlayerEndToEnd, TempFolderWithACyrillicNameGetsTheSoundsUntilTheEnd) {
  const fs::path player = writePlayer(gifWaveAndMidi());
  const fs::path temp = player.parent_path() / "анимация";
  fs::create_directory(temp);
  const std::string tempName = windowsName(temp);
  PlayerRun run(windows(),
                {"cmd", "/c",
                 "set TEMP=" + tempName + "&& set TMP=" + tempName + "&& " + windowsName(player)});
  const std::string window = run.waitForWindow(playerTitle, startLimit);
  ASSERT_FALSE(window.empty()) << "no window titled " << playerTitle
                               << "; visible: " << run.visibleWindowNames();
  EXPECT_EQ(testing::readAll(temp / "tamrivo.wav"), tinyWave());
  EXPECT_EQ(testing::readAll(temp / "tamrivo.mid"), tinyMidi());

  closeAndExpectExitCodeZero(run, window);
  EXPECT_TRUE(fs::is_empty(temp)) << "sounds left in " << temp;
}

// Windows ends the programs of a session without their teardown.
TEST_P(PlayerEndToEnd, EndingTheSessionLeavesNoTempFiles) {
  PlayerRun run(windows(),
                writePlayer({payloadRecord("GIF_BEGINS_HERE", encodeGif(twoFrameAnimation())),
                             payloadRecord("WAVE_BEGINS_HERE", tinyWave()),
                             payloadRecord("MIDI_BEGINS_HERE", tinyMidi())}));
  ASSERT_FALSE(run.waitForWindow(playerTitle, startLimit).empty())
      << "no window titled " << playerTitle << "; visible: " << run.visibleWindowNames();
  ASSERT_TRUE(fs::exists(wavePath()));
  ASSERT_TRUE(fs::exists(midiPath()));

  run.endSession();
  EXPECT_TRUE(run.waitForExit(exitLimit).has_value());
  expectNoTempFiles();
}

TEST_P(PlayerEndToEnd, AboutBoxOpensAndClosesWhileTheAnimationGoesOn) {
  PlayerRun run(windows(),
                writePlayer({payloadRecord("GIF_BEGINS_HERE", encodeGif(twoFrameAnimation()))}));
  const std::string window = run.waitForWindow(playerTitle, startLimit);
  ASSERT_FALSE(window.empty()) << "no window titled " << playerTitle
                               << "; visible: " << run.visibleWindowNames();
  const Client client = clientOf(run, window, animationHeight);

  run.typeKeys(window, "alt+h a");
  ASSERT_FALSE(run.waitForWindow(aboutTitle, changeLimit).empty()) << "no About box";
  // The box sits in the middle of the screen, clear of the small window.
  const int x = client.left + quarterX;
  const int y = client.top + quarterY;
  EXPECT_TRUE(run.waitForPixel(x, y, blue, changeLimit));
  EXPECT_TRUE(run.waitForPixel(x, y, red, changeLimit));
  EXPECT_FALSE(run.findWindow(aboutTitle).empty()) << "the box was open all along";

  run.typeKeys("Return");
  EXPECT_TRUE(waitUntil([&] { return run.findWindow(aboutTitle).empty(); }, changeLimit))
      << "Enter did not close the About box";
  closeAndExpectExitCodeZero(run, window);
}

TEST_P(PlayerEndToEnd, ShrinkingShowsScrollBarsAndAScrollMovesThePicture) {
  // 200 × 100, left half red, right half green, one frame.
  const GifPicture picture{200, 100, palette, {splitImage(200, 100, redIndex, greenIndex, 0)}};
  PlayerRun run(windows(), writePlayer({payloadRecord("GIF_BEGINS_HERE", encodeGif(picture))}));
  const std::string window = run.waitForWindow(playerTitle, startLimit);
  ASSERT_FALSE(window.empty()) << "no window titled " << playerTitle
                               << "; visible: " << run.visibleWindowNames();
  const Client client = clientOf(run, window, 100);
  const int bottom = client.top + 99;
  ASSERT_TRUE(run.waitForPixel(client.left + 60, client.top + 50, red, changeLimit));
  ASSERT_EQ(run.pixel(client.left + 2, bottom - 2), red) << "no horizontal bar yet";

  const Geometry g = run.geometry(window);
  run.resize(window, 150, g.height);
  EXPECT_TRUE(waitUntil([&] { return run.pixel(client.left + 2, bottom - 2) != red; }, changeLimit))
      << "no horizontal scroll bar at the bottom";
  EXPECT_TRUE(
      waitUntil([&] { return run.pixel(client.left + 147, client.top + 2) != red; }, changeLimit))
      << "no vertical scroll bar at the right";

  // A click in the middle of the horizontal bar pages right, to the end of
  // its range: the green half comes under the sampled point.
  run.click(client.left + 75, bottom - 6);
  EXPECT_TRUE(run.waitForPixel(client.left + 60, client.top + 50, green, changeLimit));

  closeAndExpectExitCodeZero(run, window);
}

struct Unplayable {
  const char* name;
  std::vector<Bytes> (*records)();
  friend std::ostream& operator<<(std::ostream& out, const Unplayable& player) {
    return out << player.name;
  }
};

class UnplayablePlayer : public PlayerEndToEndWith<std::tuple<WindowsBuild, Unplayable>> {};

TEST_P(UnplayablePlayer, ShowsNoWindowExitsWithZeroAndLeavesNoTempFile) {
  PlayerRun run(windows(), writePlayer(testCase().records()));
  bool windowSeen = false;
  const bool ended = waitUntil(
      [&] {
        windowSeen = windowSeen || !run.findWindow(playerTitle).empty();
        return !run.running();
      },
      startLimit);
  ASSERT_TRUE(ended) << "the player did not end";
  EXPECT_FALSE(windowSeen);
  EXPECT_EQ(run.waitForExit(exitLimit), 0);
  expectNoTempFiles();
}

std::vector<Bytes> soundsOnly() {
  return {payloadRecord("WAVE_BEGINS_HERE", tinyWave()),
          payloadRecord("MIDI_BEGINS_HERE", tinyMidi())};
}

std::vector<Bytes> gifWithoutGlobalTable() {
  GifImage image = solidImage(0, 0, 32, 32, redIndex, 10);
  image.localColors = palette;
  return {payloadRecord("MIDI_BEGINS_HERE", tinyMidi()),
          payloadRecord("WAVE_BEGINS_HERE", tinyWave()),
          payloadRecord("GIF_BEGINS_HERE", encodeGif(GifPicture{32, 32, {}, {image}}))};
}

INSTANTIATE_TEST_SUITE_P(Windows, UnplayablePlayer,
                         eachWindowsBuildWith(::testing::Values(
                             Unplayable{"NoGifRecord", soundsOnly},
                             Unplayable{"NoGlobalColourTable", gifWithoutGlobalTable})),
                         RowName());
INSTANTIATE_TEST_SUITE_P(Windows, PlayerEndToEnd, eachWindowsBuild(), RowName());

}  // namespace
}  // namespace tamrivo::e2e
