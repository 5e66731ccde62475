// The tamrivo tool of each Windows build, run under Wine: it writes the same
// player as the native tool and refuses what the native tool refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/player_files.h"
#include "e2e/wine_session.h"
#include "support/temp_dir.h"

namespace tamrivo::e2e {
namespace {

namespace fs = std::filesystem;

class WindowsTool : public OnWindows<> {
 protected:
  void SetUp() override {
    if (const std::string why = whyCannotRun(windows(), windows().tool); !why.empty()) {
      GTEST_SKIP() << why;
    }
    const std::vector<Rgb> colours = {{0, 0, 0}, {255, 0, 0}};
    dir.write("a.gif", encodeGif({8, 4, colours, {solidImage(0, 0, 8, 4, 1, 10)}}));
    dir.write("a.wav", tinyWave());
    dir.write("a.mid", tinyMidi());
  }

  int runUnderWine(const fs::path& folder, const std::string& arguments) {
    return e2e::runUnderWine(windows(), folder, windows().tool, arguments);
  }

  testing::TempDir dir;
};

TEST_P(WindowsTool, PacksByteForByteWhatTheNativeToolPacks) {
  const std::string inputs = "a.gif --wav a.wav --midi a.mid";
  ASSERT_EQ(
      runIn(dir.path(), std::string("'") + TAMRIVO_TOOL + "' pack " + inputs + " -o native.exe"),
      0);
  ASSERT_EQ(runUnderWine(dir.path(), "pack " + inputs + " -o windows.exe"), 0);
  const Bytes native = testing::readAll(dir.path() / "native.exe");
  ASSERT_FALSE(native.empty());
  EXPECT_TRUE(testing::readAll(dir.path() / "windows.exe") == native)
      << "the same built-in stub and the same records";
  EXPECT_EQ(runUnderWine(dir.path(), "info windows.exe"), 0);
}

TEST_P(WindowsTool, ExitCodesSayRefusedAndWrongUsage) {
  EXPECT_EQ(runUnderWine(dir.path(), "pack a.wav -o refused.exe"), 1);
  EXPECT_FALSE(fs::exists(dir.path() / "refused.exe"));
  EXPECT_EQ(runUnderWine(dir.path(), "pack --no-such-option a.gif"), 2);
}

// Names in scripts that no ANSI code page holds together. Wine's code page
// here is a Western one (1252), so a tool that took its narrow argv, or
// opened files by narrow names, would see "??.gif" and find nothing.
TEST_P(WindowsTool, TakesAndWritesNamesInAnyScript) {
  fs::copy_file(dir.path() / "a.gif", dir.path() / "动画.gif");
  fs::copy_file(dir.path() / "a.wav", dir.path() / "звук.wav");
  ASSERT_EQ(runIn(dir.path(), std::string("'") + TAMRIVO_TOOL +
                                  "' pack a.gif --wav a.wav -o native.exe > /dev/null"),
            0);
  const Bytes native = testing::readAll(dir.path() / "native.exe");

  ASSERT_EQ(runUnderWine(dir.path(), "pack 动画.gif --wav звук.wav -o été.exe > pack.txt"), 0);
  EXPECT_TRUE(testing::readAll(dir.path() / "été.exe") == native);
  EXPECT_EQ(runUnderWine(dir.path(), "pack 动画.gif > /dev/null"), 0);
  EXPECT_TRUE(fs::exists(dir.path() / "动画.exe")) << "named after the GIF";

  ASSERT_EQ(runUnderWine(dir.path(), "info été.exe > info.txt"), 0);
  ASSERT_EQ(runUnderWine(dir.path(), "extract été.exe 取出 > extract.txt"), 0);
  EXPECT_TRUE(testing::readAll(dir.path() / "取出" / "animation.gif") ==
              testing::readAll(dir.path() / "a.gif"));
  EXPECT_TRUE(testing::readAll(dir.path() / "取出" / "sound.wav") ==
              testing::readAll(dir.path() / "a.wav"));
  // What the tool prints names the files as they are called.
  const auto text = [&](const char* name) {
    const Bytes bytes = testing::readAll(dir.path() / name);
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_NE(text("pack.txt").find("wrote été.exe:"), std::string::npos) << text("pack.txt");
  EXPECT_NE(text("info.txt").find("été.exe: the player's lookups find"), std::string::npos)
      << text("info.txt");
  EXPECT_NE(text("extract.txt").find("wrote 取出\\sound.wav"), std::string::npos)
      << text("extract.txt");
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsTool, eachWindowsBuild(), RowName());

}  // namespace
}  // namespace tamrivo::e2e
