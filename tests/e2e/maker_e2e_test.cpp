// The maker of each Windows build under Wine, used as a person would:
// started with files on its command line, its preview looked at on the
// screen, the player made with the keyboard and compared with what
// `tamrivo pack` writes with that build's player.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/player_files.h"
#include "e2e/wine_session.h"
#include "support/temp_dir.h"

namespace tamrivo::e2e {
namespace {

namespace fs = std::filesystem;

const std::string makerTitle = "Tamrivo Maker";
const std::string saveTitle = "Save the player as";
const std::string playerTitle = "Quenlor Animation Player";

const Rgb black{0, 0, 0};
const Rgb red{255, 0, 0};
const Rgb green{0, 255, 0};
const Rgb white{255, 255, 255};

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

int runIn(const fs::path& folder, const std::string& command) {
  const int status = std::system(("cd '" + folder.string() + "' && " + command).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  std::string messages(const std::string& window) {
    session->typeKeys(window, "alt+g ctrl+a ctrl+c");
    return session->clipboardText();
  }

  bool waitForMessage(const std::string& window, const std::string& words) {
    return waitUntil([&] { return messages(window).find(words) != std::string::npos; }, 60s);
  }

  // Alt+M, then `name` typed over the proposed one (none: the proposal) and Enter.
  void makeWithKeyboard(const std::string& window, const std::string& name = "") {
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
};

TEST_P(Maker, PreviewsAsABrowserShowsAndMakesThePlayerThatPackWrites) {
  const std::string window = startMaker({gif, wave});
  ASSERT_FALSE(window.empty());
  const Geometry place = session->geometry(window);

  // The first frame: red on the left, the browser's white where it is
  // transparent, each pixel a whole square.
  Box redBox;
  ASSERT_TRUE(
      waitUntil([&] { return (redBox = boxOf(session->screenArea(place), red)).found; }, 60s))
      << "no red on the screen: the preview shows nothing";
  const ScreenArea first = session->screenArea(place);
  redBox = boxOf(first, red);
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

TEST_P(Maker, ACancelDuringALongRewriteLeavesNoFile) {
  const fs::path longGif = dir.path() / "long.gif";
  ASSERT_EQ(runIn(dir.path(),
                  "convert -size 320x240 plasma:fractal -duplicate 59 -set delay 5 "
                  "long.gif 2>/dev/null"),
            0);
  const std::vector<fs::path> before = filesIn(dir.path());
  const std::string window = startMaker({longGif});
  ASSERT_FALSE(window.empty());
  makeWithKeyboard(window, "long.exe");
  ASSERT_TRUE(waitUntil([&] { return session->findWindow(saveTitle).empty(); }, 10s));
  session->typeKeys(window, "Escape");
  EXPECT_TRUE(waitForMessage(window, "Cancelled")) << messages(window);
  EXPECT_EQ(filesIn(dir.path()), before) << "neither the player nor a temporary file";
}

TEST_P(Maker, AFileOfNoKindIsNamedWithItsReasonAndChangesNothing) {
  const fs::path notes = dir.write("notes.txt", testing::Bytes{'h', 'i', '\n'});
  const std::string window = startMaker({gif, notes});
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForMessage(window, "error: ")) << messages(window);
  EXPECT_NE(messages(window).find("notes.txt"), std::string::npos) << messages(window);
  makeWithKeyboard(window);
  EXPECT_TRUE(waitUntil([&] { return fs::exists(dir.path() / "anim.exe"); }, 60s))
      << "the GIF given beside it is kept";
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

INSTANTIATE_TEST_SUITE_P(Windows, Maker, eachWindowsBuild(), RowName());

}  // namespace
}  // namespace tamrivo::e2e
