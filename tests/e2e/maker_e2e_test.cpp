// The maker of each Windows build under Wine, used as a person would:
// started with files on its command line, its preview looked at on the
// screen, the player made with the keyboard and compared with what
// `tamrivo pack` writes with that build's player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/player_files.h"
#include "e2e/wine_session.h"
#include "support/picture_oracles.h"
#include "support/temp_dir.h"

namespace tamrivo::e2e {
namespace {

namespace fs = std::filesystem;

const std::string makerTitle = "Tamrivo Maker";
const std::string saveTitle = "Save the player as";
const std::string closeTitle = "Close Tamrivo Maker";
const std::string playerTitle = "Quenlor Animation Player";

const Rgb black{0, 0, 0};
const Rgb red{255, 0, 0};
const Rgb green{0, 255, 0};
const Rgb white{255, 255, 255};
const Rgb cyan{0, 255, 255};

// 40 × 30. The first frame paints the left half red and leaves the right
// half transparent (index 0, black in the table) for 3 seconds, then clears
// to the background; the second is a green square for 3 seconds. A browser
// shows white, the default background, where the player would show black.
GifPicture transparentDisposalPicture() {
  GifImage first = splitImage(40, 30, 1, 0, 300);
  first.transparentIndex = 0;
  first.disposal = 2;
  return {40, 30, {black, red, green, {0, 0, 255}}, {first, solidImage(10, 10, 10, 10, 2, 300)}};
}

// The file as Wine's Windows programs name it, on the drive Z: that is "/".
std::string windowsName(const fs::path& file) {
  std::string name = "Z:" + file.string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// The smallest box around every pixel of `colour`; `found` false when none.
struct Box {
  bool found = false;
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

Box boxOf(const ScreenArea& area, Rgb colour) {
  Box box;
  for (int y = 0; y < area.place.height; ++y) {
    for (int x = 0; x < area.place.width; ++x) {
      if (!(area.at(x, y) == colour)) continue;
      if (!box.found) box = {true, x, y, x + 1, y + 1};
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

class Maker : public OnWindows<> {
 protected:
  void SetUp() override {
    if (const std::string why = whyCannotRun(windows(), windows().maker); !why.empty()) {
      GTEST_SKIP() << why;
    }
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "the maker's end-to-end tests read its messages with xclip";
    }
    gif = dir.write("anim.gif", encodeGif(transparentDisposalPicture()));
    wave = dir.write("a.wav", tinyWave());
    fs::copy_file(windows().player, stub);
  }

  // The maker started with `files` and its build's stub; its window.
  std::string startMaker(const std::vector<fs::path>& files) {
    std::vector<std::string> arguments = {windows().maker.string(), "--stub", windowsName(stub)};
    for (const fs::path& file : files) arguments.push_back(windowsName(file));
    session = std::make_unique<PlayerRun>(windows(), arguments);
    const std::string window = session->waitForWindow(makerTitle, 60s);
    EXPECT_FALSE(window.empty()) << "visible: " << session->visibleWindowNames();
    return window;
  }

  // The maker's messages, copied from their field as a person would.
  std::string messages(const std::string& window) { return copiedText(window, "alt+g"); }
  std::string summary(const std::string& window) { return copiedText(window, "alt+y"); }
  std::string copiedText(const std::string& window, const std::string& field) {
    session->typeKeys(window, field + " ctrl+a ctrl+c");
    return session->clipboardText();
  }

  // Make waits for the preview's judgement of the GIF.
  bool waitForPreview(const std::string& window) { return waitForSummary(window, "GIF: "); }

  bool waitForSummary(const std::string& window, const std::string& words) {
    return waitUntil([&] { return summary(window).find(words) != std::string::npos; }, 90s);
  }

  // A 2 s MP4 of 64x48 at 30 fps with its sound, as a phone or a screen
  // recorder would give it.
  fs::path makeClip() {
    EXPECT_EQ(runIn(dir.path(),
                    "ffmpeg -v error -nostdin -f lavfi -i testsrc=size=64x48:rate=30:duration=2 "
                    "-f lavfi -i sine=duration=2 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "
                    "clip.mp4"),
              0);
    return dir.path() / "clip.mp4";
  }

  // Whether the summary describes the clip; where Wine's Media Foundation
  // cannot decode it (the refusal names what is missing), `skipReason` says so.
  bool waitForClipSummary(const std::string& window) {
    if (!waitForPreview(window) && summary(window).find("cannot decode") != std::string::npos) {
      skipReason = "Wine's Media Foundation cannot decode the clip here: " + summary(window);
      return false;
    }
    return waitForSummary(window, "2 s MP4 clip of ") &&
           waitForSummary(window, ", 64x48 at 30 fps, fitted to 64x48 at 25 fps, ");
  }

  bool waitForMessage(const std::string& window, const std::string& words) {
    return waitUntil([&] { return messages(window).find(words) != std::string::npos; }, 60s);
  }

  // Alt+M, then `name` typed over the proposed one (none: the proposal) and Enter.
  void makeWithKeyboard(const std::string& window, const std::string& name = "") {
    ASSERT_TRUE(waitForPreview(window)) << summary(window);
    session->typeKeys(window, "alt+m");
    const std::string save = session->waitForWindow(saveTitle, 30s);
    ASSERT_FALSE(save.empty()) << "no Save dialog; visible: " << session->visibleWindowNames();
    if (!name.empty()) {
      session->typeKeys(save, "ctrl+a");
      session->typeText(name);
    }
    session->typeKeys(save, "Return");
  }

  std::vector<fs::path> filesIn(const fs::path& folder) const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  testing::TempDir dir;
  fs::path gif, wave;
  fs::path stub = dir.path() / "stub.exe";
  std::unique_ptr<PlayerRun> session;
  std::string skipReason;
};

TEST_P(Maker, PreviewsAsABrowserShowsAndMakesThePlayerThatPackWrites) {
  const std::string window = startMaker({gif, wave});
  ASSERT_FALSE(window.empty());
  const Geometry place = session->geometry(window);

  // The first frame: red on the left, the browser's white where it is
  // transparent, each pixel a whole square.
  // Judged on the capture that found it: the frame lasts 3 seconds, which a
  // busy machine can spend between two captures.
  ScreenArea first;
  ASSERT_TRUE(waitUntil(
      [&] {
        first = session->screenArea(place);
        return boxOf(first, red).found;
      },
      60s))
      << "no red on the screen: the preview shows nothing";
  const Box redBox = boxOf(first, red);
  const int scale = redBox.width() / 20;
  ASSERT_GE(scale, 1);
  EXPECT_EQ(redBox.width(), 20 * scale);
  EXPECT_EQ(redBox.height(), 30 * scale);
  for (const int x : {redBox.right, redBox.right + 10 * scale, redBox.right + 20 * scale - 1}) {
    for (const int y : {redBox.top, redBox.top + 15 * scale, redBox.bottom - 1}) {
      EXPECT_EQ(first.at(x, y), white) << "the transparent half at (" << x << ", " << y << ")";
    }
  }

  // After its 3 seconds the first frame is cleared to the background and the
  // green square is all that shows.
  ScreenArea second;
  ASSERT_TRUE(waitUntil(
      [&] {
        second = session->screenArea(place);
        return boxOf(second, green).found;
      },
      10s));
  EXPECT_FALSE(boxOf(second, red).found) << "the first frame's disposal clears it";
  const Box greenBox = boxOf(second, green);
  EXPECT_EQ(greenBox.width(), 10 * scale);
  EXPECT_EQ(greenBox.left, redBox.left + 10 * scale);
  EXPECT_EQ(second.at(redBox.left, redBox.top), white);

  makeWithKeyboard(window, "made.exe");
  const fs::path made = dir.path() / "made.exe";
  ASSERT_TRUE(waitUntil([&] { return fs::exists(made); }, 60s)) << "no player written";
  EXPECT_TRUE(waitForMessage(window, "made.exe")) << messages(window);

  ASSERT_EQ(runIn(dir.path(), std::string("'") + TAMRIVO_TOOL +
                                  "' pack anim.gif --wav a.wav --stub stub.exe -o packed.exe"),
            0);
  EXPECT_TRUE(testing::readAll(made) == testing::readAll(dir.path() / "packed.exe"))
      << "the maker writes what pack writes";

  session->typeKeys(window, "alt+p");
  EXPECT_FALSE(session->waitForWindow(playerTitle, 30s).empty())
      << "Run player shows no player; visible: " << session->visibleWindowNames();
  session->closeProgram("made.exe");
  session->closeProgram("tamrivo-maker.exe");
  EXPECT_TRUE(session->waitForExit(30s).has_value());
}

// Make writes the GIF the preview prepared, so the long work a user may
// stop is the preview's: a cancel leaves nothing behind and no player to
// make until the animation or an option is chosen again.
TEST_P(Maker, ACancelDuringALongPreviewLeavesNoFileAndNoPlayerToMake) {
  const fs::path longGif = dir.path() / "long.gif";
  // 500 frames of 1500x1000: a GIF of 1 MB that takes seconds to judge.
  ASSERT_EQ(runIn(dir.path(),
                  "convert -size 1500x1000 xc:red red.gif && convert -size 1500x1000 xc:blue "
                  "blue.gif && gifsicle -O0 -d5 $(for i in $(seq 250); do echo red.gif "
                  "blue.gif; done) >long.gif && rm red.gif blue.gif"),
            0);
  const std::vector<fs::path> before = filesIn(dir.path());
  const std::string window = startMaker({longGif});
  ASSERT_FALSE(window.empty());
  session->typeKeys(window, "Escape");
  EXPECT_TRUE(waitForMessage(window, "Cancelled: the preview is not prepared."))
      << messages(window);
  session->typeKeys(window, "alt+m");
  EXPECT_TRUE(session->waitForWindow(saveTitle, 5s).empty()) << "Make offered after the cancel";
  EXPECT_EQ(filesIn(dir.path()), before) << "neither a player nor a temporary file";
}

// The first bytes of an Ogg stream of no codec that the maker names.
testing::Bytes oggStart() {
  testing::Bytes start = {'O', 'g', 'g', 'S'};
  start.resize(44, 0);
  return start;
}

// Several files at once, on the command line or dropped as the shell drops
// them: each one that goes nowhere is named with its reason, and the GIF
// among them is kept.
TEST_P(Maker, EveryRefusedFileOfSeveralIsNamedWithItsReason) {
  const std::vector<fs::path> files = {dir.write("notes.txt", testing::Bytes{'h', 'i', '\n'}), gif,
                                       dir.write("empty.mid", testing::Bytes{}),
                                       dir.write("song.ogg", oggStart())};
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "on the command line");
    const fs::path dropFiles = windows().program("tests/windows/drop-files.exe");
    if (dropped && !fs::exists(dropFiles)) GTEST_SKIP() << "no " << dropFiles;
    const std::string window = startMaker(dropped ? std::vector<fs::path>{} : files);
    ASSERT_FALSE(window.empty());
    if (dropped) {
      std::vector<std::string> drop = {dropFiles.string(), makerTitle};
      for (const fs::path& file : files) drop.push_back(windowsName(file));
      ASSERT_EQ(session->runAlongside(windows(), drop), 0);
    }
    ASSERT_TRUE(waitForMessage(window, "song.ogg")) << messages(window);
    const std::string said = messages(window);
    for (const char* refusal :
         {"notes.txt is a text file.", "empty.mid is an empty file.",
          "song.ogg: the sound is an Ogg file, which the player cannot play. Convert it to WAV "
          "or MP3"}) {
      EXPECT_NE(said.find(refusal), std::string::npos) << refusal << " not in:\n" << said;
    }
    EXPECT_EQ(said.find("ffmpeg"), std::string::npos) << "no command line for a window's user";
    EXPECT_TRUE(waitForPreview(window)) << "the GIF among them is taken: " << summary(window);
    session.reset();
  }
}

// A sound that the player cannot have is refused as it comes, and Make stays
// off until it is cleared.
TEST_P(Maker, ASoundRefusedWhenAddedKeepsMakeOff) {
  testing::Bytes silent = tinyWave();
  silent[22] = 0;  // no channels
  const fs::path silentWave = dir.write("silent.wav", silent);
  const std::string window = startMaker({gif, silentWave});
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(waitForMessage(window, "silent.wav: ")) << messages(window);
  ASSERT_TRUE(waitForPreview(window));
  session->typeKeys(window, "alt+m");
  EXPECT_TRUE(session->waitForWindow(saveTitle, 3s).empty()) << "Make is off";
  session->typeKeys(window, "alt+e");  // clears the sound
  makeWithKeyboard(window);
  EXPECT_TRUE(waitUntil([&] { return fs::exists(dir.path() / "anim.exe"); }, 60s));
}

// Escape in any control, the boxes of text among them, never closes the
// window; closing asks only while something would be lost.
TEST_P(Maker, EscapeNeverClosesTheWindowAndClosingAsksOnlyWhenSomethingIsLost) {
  const std::string window = startMaker({gif});
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForPreview(window));
  for (const char* field : {"alt+g", "alt+y", "alt+b"}) {
    session->typeKeys(window, std::string(field) + " Escape");
    if (std::string(field) == "alt+b") {  // the Open dialog comes; Escape closes only it
      ASSERT_FALSE(session->waitForWindow("Choose the animation", 30s).empty());
      session->typeKeys("Escape");
    }
  }
  EXPECT_FALSE(session->waitForExit(3s).has_value()) << "Escape closed the maker";
  ASSERT_FALSE(session->findWindow(makerTitle).empty());

  session->closeProgram("tamrivo-maker.exe");
  const std::string question = session->waitForWindow(closeTitle, 30s);
  ASSERT_FALSE(question.empty()) << "a GIF chosen and no player made: closing asks";
  session->typeKeys(question, "n");
  EXPECT_FALSE(session->waitForExit(3s).has_value()) << "No keeps the window";
  session->closeProgram("tamrivo-maker.exe");
  const std::string again = session->waitForWindow(closeTitle, 30s);
  ASSERT_FALSE(again.empty());
  session->typeKeys(again, "y");
  EXPECT_EQ(session->waitForExit(30s), std::optional<int>(0));

  const std::string empty = startMaker({});
  ASSERT_FALSE(empty.empty());
  session->closeProgram("tamrivo-maker.exe");
  EXPECT_EQ(session->waitForExit(30s), std::optional<int>(0)) << "nothing to lose, no question";
}

// A GIF far larger than the preview shows whole, every pixel one of its
// own, and takes the room when the window grows; the size stays for the
// next run.
TEST_P(Maker, ALargeGifIsScaledDownToFitAndTheWindowGrows) {
  ASSERT_EQ(runIn(dir.path(), "convert -size 1200x900 xc:red large.gif 2>/dev/null"), 0);
  const std::string window = startMaker({dir.path() / "large.gif"});
  ASSERT_FALSE(window.empty());
  const Geometry place = session->geometry(window);
  Box before;
  ASSERT_TRUE(
      waitUntil([&] { return (before = boxOf(session->screenArea(place), red)).found; }, 90s));
  const int shrink = (1200 + before.width() - 1) / before.width();
  EXPECT_GE(shrink, 2);
  EXPECT_EQ(before.width(), 1200 / shrink) << "whole steps";
  EXPECT_EQ(before.height(), 900 / shrink) << "the whole picture, not its corner";
  EXPECT_LT(before.right, place.width);
  EXPECT_TRUE(waitForPreview(window)) << summary(window);

  // Within the screen, where the window stands.
  constexpr int wider = 120, taller = 120;
  session->resize(window, place.width + wider, place.height + taller);
  Box after;
  const Geometry larger = {place.x, place.y, place.width + wider, place.height + taller};
  ASSERT_TRUE(waitUntil(
      [&] {
        after = boxOf(session->screenArea(larger), red);
        return after.found && after.width() > before.width();
      },
      30s))
      << "the preview takes the room";
  EXPECT_EQ(after.height(), 900 * after.width() / 1200);

  session->closeProgram("tamrivo-maker.exe");
  const std::string question = session->waitForWindow(closeTitle, 30s);
  ASSERT_FALSE(question.empty());
  session->typeKeys(question, "y");
  ASSERT_TRUE(session->waitForExit(30s).has_value());
  const std::string reopened = startMaker({});
  ASSERT_FALSE(reopened.empty());
  const Geometry kept = session->geometry(reopened);
  EXPECT_EQ(kept.width, place.width + wider);
  EXPECT_EQ(kept.height, place.height + taller);
  session->resize(reopened, place.width, place.height);  // as the next test expects it
  session->closeProgram("tamrivo-maker.exe");
  EXPECT_TRUE(session->waitForExit(30s).has_value());
}

// The Open dialog of the sound takes an MP3; the colour dialog sets what
// shows behind transparent pixels; Open folder opens the player's folder.
TEST_P(Maker, TheDialogsAndOpenFolderDoTheirWork) {
  ASSERT_EQ(runIn(dir.path(),
                  "ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=0.3 -ac 1 "
                  "-ar 22050 tone.wav && lame --quiet tone.wav tone.mp3"),
            0);
  const std::string window = startMaker({gif});
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForPreview(window));

  session->typeKeys(window, "alt+w");
  const std::string open = session->waitForWindow("Choose the sound", 30s);
  ASSERT_FALSE(open.empty()) << session->visibleWindowNames();
  session->typeText(windowsName(dir.path() / "tone.mp3"));
  session->typeKeys(open, "Return");
  EXPECT_TRUE(waitUntil(
      [&] { return summary(window).find("sound: MP3 in WAV") != std::string::npos; }, 30s))
      << summary(window);

  session->typeKeys(window, "alt+u");
  const std::string colour = session->waitForWindow("Color", 30s);
  ASSERT_FALSE(colour.empty()) << session->visibleWindowNames();
  // The dialog opens on the red of white, selected: 0 makes it cyan.
  session->typeKeys(colour, "0 Return");
  const Geometry place = session->geometry(window);
  Box redBox;
  ASSERT_TRUE(waitUntil(
      [&] {
        const ScreenArea area = session->screenArea(place);
        redBox = boxOf(area, red);
        return redBox.found && area.at(redBox.right + 2, redBox.top + 2) == cyan;
      },
      60s))
      << "the background chosen shows where the GIF is transparent";

  makeWithKeyboard(window, "coloured.exe");
  ASSERT_TRUE(waitForMessage(window, "The player is written")) << messages(window);
  session->typeKeys(window, "alt+f");
  EXPECT_FALSE(session->waitForWindow(dir.path().filename().string(), 30s).empty())
      << "no window of the player's folder; messages: " << messages(window)
      << "\nvisible: " << session->visibleWindowNames();
  EXPECT_EQ(messages(window).find("error"), std::string::npos) << messages(window);
}

// A GIF deep in folders: its 391-character path reaches no dialog, and the
// player is still made from it.
TEST_P(Maker, AGifWithAVeryLongPathIsMadeIntoAPlayer) {
  fs::path folder = dir.path();
  while (windowsName(folder / "anim.gif").size() < 391) folder /= std::string(60, 'f');
  fs::create_directories(folder);
  const fs::path deep = folder / "anim.gif";
  fs::copy_file(gif, deep);
  ASSERT_GE(windowsName(deep).size(), 391u);
  const std::string window = startMaker({deep});
  ASSERT_FALSE(window.empty());
  makeWithKeyboard(window, windowsName(dir.path() / "from-deep.exe"));
  EXPECT_TRUE(waitUntil([&] { return fs::exists(dir.path() / "from-deep.exe"); }, 60s))
      << messages(window);
  EXPECT_TRUE(session->running()) << "the Save dialog survives";
}

TEST_P(Maker, MakesAPlayerFromAFolderNamedInChinese) {
  const fs::path folder = dir.path() / "动画";
  fs::create_directory(folder);
  fs::copy_file(gif, folder / "anim.gif");
  const std::string window = startMaker({folder / "anim.gif"});
  ASSERT_FALSE(window.empty());
  makeWithKeyboard(window);  // the proposal: the GIF's name with .exe, in its folder
  ASSERT_TRUE(waitUntil([&] { return fs::exists(folder / "anim.exe"); }, 60s))
      << "files there: " << filesIn(folder).size();
  session->typeKeys(window, "alt+p");
  EXPECT_FALSE(session->waitForWindow(playerTitle, 30s).empty());
}

// A clip is an animation like any: the summary says what it was and what it
// becomes, the frame rate field changes that, and Make writes what the
// Windows tool packs with the same --fps.
TEST_P(Maker, TakesAClipFittedToTheSizeAndRateOfItsFields) {
  if (!testing::haveCommand("ffmpeg")) {
    GTEST_SKIP() << "the clip is made by ffmpeg, which the set-up installs";
  }
  const std::string window = startMaker({makeClip()});
  ASSERT_FALSE(window.empty());
  const bool described = waitForClipSummary(window);
  if (!skipReason.empty()) GTEST_SKIP() << skipReason;
  ASSERT_TRUE(described) << summary(window);

  session->typeKeys(window, "alt+n ctrl+a");
  session->typeText("10");
  session->typeKeys(window, "Tab");
  ASSERT_TRUE(waitForSummary(window, "fitted to 64x48 at 10 fps")) << summary(window);

  makeWithKeyboard(window, "made.exe");
  const fs::path made = dir.path() / "made.exe";
  ASSERT_TRUE(waitUntil([&] { return fs::exists(made); }, 60s)) << messages(window);
  session->closeProgram("tamrivo-maker.exe");
  EXPECT_TRUE(session->waitForExit(30s).has_value());
  session.reset();
  ASSERT_EQ(runUnderWine(windows(), dir.path(), windows().tool,
                         "pack clip.mp4 --fps 10 --stub stub.exe -o packed.exe > /dev/null"),
            0);
  // The same GIF, byte for byte, and the same WAV but for its samples:
  // Wine's AAC decoder does not start every run's first frames of sound alike.
  const std::string tool = std::string("'") + TAMRIVO_TOOL + "'";
  ASSERT_EQ(runIn(dir.path(), tool + " extract made.exe m > /dev/null && " + tool +
                                  " extract packed.exe p > /dev/null"),
            0);
  EXPECT_TRUE(testing::readAll(dir.path() / "m" / "animation.gif") ==
              testing::readAll(dir.path() / "p" / "animation.gif"))
      << "the maker writes the GIF that pack writes";
  const testing::Bytes madeWave = testing::readAll(dir.path() / "m" / "sound.wav");
  const testing::Bytes packedWave = testing::readAll(dir.path() / "p" / "sound.wav");
  ASSERT_GE(packedWave.size(), 44u);
  ASSERT_EQ(madeWave.size(), packedWave.size());
  EXPECT_TRUE(std::equal(packedWave.begin(), packedWave.begin() + 44, madeWave.begin()))
      << "the same format and length";
}

// Dropped on the window, or chosen in the Open dialog, a clip is taken as it
// is from the command line.
TEST_P(Maker, TakesAClipDroppedOrChosenInTheOpenDialog) {
  if (!testing::haveCommand("ffmpeg")) {
    GTEST_SKIP() << "the clip is made by ffmpeg, which the set-up installs";
  }
  const fs::path clip = makeClip();
  const fs::path dropFiles = windows().program("tests/windows/drop-files.exe");
  ASSERT_TRUE(fs::exists(dropFiles)) << dropFiles;
  for (const bool dropped : {true, false}) {
    SCOPED_TRACE(dropped ? "dropped" : "chosen in the Open dialog");
    const std::string window = startMaker({});
    ASSERT_FALSE(window.empty());
    if (dropped) {
      ASSERT_EQ(
          session->runAlongside(windows(), {dropFiles.string(), makerTitle, windowsName(clip)}), 0);
    } else {
      session->typeKeys(window, "alt+b");
      const std::string open = session->waitForWindow("Choose the animation", 30s);
      ASSERT_FALSE(open.empty()) << session->visibleWindowNames();
      session->typeText(windowsName(clip));
      session->typeKeys(open, "Return");
    }
    const bool described = waitForClipSummary(window);
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    EXPECT_TRUE(described) << summary(window);
    session.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, Maker, eachWindowsBuild(), RowName());

}  // namespace
}  // namespace tamrivo::e2e
