// The tamrivo tool built for Windows, run under wine64: it writes the same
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

// Runs `command` in `folder` and returns its exit code. Wine reads the
// relative names there, on its drive Z:.
int runIn(const fs::path& folder, const std::string& command) {
  const int status = std::system(("cd '" + folder.string() + "' && " + command).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A console program needs no display; the Wine server must be gone after
// it, so that the next program's starts inside that program's X session.
int runUnderWine(const fs::path& folder, const std::string& arguments) {
  winePrefix();
  const int exitCode = runIn(folder, std::string("env -u DISPLAY /usr/lib/wine/wine64 '") +
                                         TAMRIVO_WIN64_TOOL + "' " + arguments);
  runIn(folder, "/usr/lib/wine/wineserver -w");
  return exitCode;
}

class WindowsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why =
            whyEndToEndCannotRun(TAMRIVO_WIN64_TOOL, "build the win32 and then the win64 preset");
        !why.empty()) {
      GTEST_SKIP() << why;
    }
    const std::vector<Rgb> colours = {{0, 0, 0}, {255, 0, 0}};
    dir.write("a.gif", encodeGif({8, 4, colours, {solidImage(0, 0, 8, 4, 1, 10)}}));
    dir.write("a.wav", tinyWave());
    dir.write("a.mid", tinyMidi());
  }

  testing::TempDir dir;
};

TEST_F(WindowsTool, PacksByteForByteWhatTheNativeToolPacks) {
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

TEST_F(WindowsTool, ExitCodesSayRefusedAndWrongUsage) {
  EXPECT_EQ(runUnderWine(dir.path(), "pack a.wav -o refused.exe"), 1);
  EXPECT_FALSE(fs::exists(dir.path() / "refused.exe"));
  EXPECT_EQ(runUnderWine(dir.path(), "pack --no-such-option a.gif"), 2);
}

}  // namespace
}  // namespace tamrivo::e2e
