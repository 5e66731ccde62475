#pragma once
// Runs a Windows program under Wine inside its own Xvfb session and looks
// at it the way a person would: windows by title, pixels on the screen,
// keys and clicks, the exit code. Every test that runs a Windows program
// runs it from both Windows builds, as rows of a value-parametrised test.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "e2e/player_files.h"

namespace tamrivo::e2e {

using namespace std::chrono_literals;

// A Windows build whose programs the tests run: the 32-bit one, whose
// player is the one people are sent, or its x86_64 twin. Each runs under
// its own Wine loader, in the one prefix of the test run.
struct WindowsBuild {
  const char* name;  // "x86" or "x64": the name of its test rows
  std::filesystem::path wine;
  std::filesystem::path player;
  std::filesystem::path tool;
  std::filesystem::path maker;
  const char* howToBuild;
  const char* playerKind;  // how `tamrivo info` names its player
  // A program built beside the player, such as "tests/windows/x.exe".
  std::filesystem::path program(const std::filesystem::path& relative) const {
    return player.parent_path() / relative;
  }
  friend std::ostream& operator<<(std::ostream& out, const WindowsBuild& build) {
    return out << build.name;
  }
};

// The 32-bit build, then the x86_64 one.
const std::vector<WindowsBuild>& windowsBuilds();

// Why `program` of `build` cannot run here: Wine, Xvfb, xdotool or
// ImageMagick missing, the program not built, or for the 32-bit build a
// machine that runs no 32-bit programs or has no 32-bit Wine. Empty when it
// can.
std::string whyCannotRun(const WindowsBuild& build, const std::filesystem::path& program);

// The rows of a test over both builds:
//   INSTANTIATE_TEST_SUITE_P(Windows, Suite, eachWindowsBuild(), RowName());
// or over both builds and the test's own cases, each with a `name`:
//   INSTANTIATE_TEST_SUITE_P(Windows, Suite, eachWindowsBuildWith(Values(...)), RowName());
inline auto eachWindowsBuild() { return ::testing::ValuesIn(windowsBuilds()); }
template <class Cases>
auto eachWindowsBuildWith(Cases cases) {
  return ::testing::Combine(eachWindowsBuild(), cases);
}
struct RowName {
  std::string operator()(const ::testing::TestParamInfo<WindowsBuild>& row) const {
    return row.param.name;
  }
  template <class Case>
  std::string operator()(
      const ::testing::TestParamInfo<std::tuple<WindowsBuild, Case>>& row) const {
    return std::string(std::get<1>(row.param).name) + "_" + std::get<0>(row.param).name;
  }
};

// The fixture of such a test: its build, and its own case when it has one.
template <class Param = WindowsBuild>
class OnWindows : public ::testing::TestWithParam<Param> {
 protected:
  const WindowsBuild& windows() const {
    if constexpr (std::is_same_v<Param, WindowsBuild>) {
      return this->GetParam();
    } else {
      return std::get<0>(this->GetParam());
    }
  }
  const auto& testCase() const { return std::get<1>(this->GetParam()); }
};

// What a shell command writes to its standard output.
std::string commandOutput(const std::string& command);
// Runs a shell command in `folder`; its exit code (-1 when killed).
int runIn(const std::filesystem::path& folder, const std::string& command);
// Runs a console program of `build` under Wine in `folder`, where Wine reads
// relative names on its drive Z:; its exit code. It needs no display, and the Wine
// server is gone after it, so that the next program's starts inside that
// program's X session. Wine names the files it makes in the Unix locale's
// encoding: UTF-8 here.
int runUnderWine(const WindowsBuild& build, const std::filesystem::path& folder,
                 const std::filesystem::path& program, const std::string& arguments);

// The Wine prefix of this test run, initialised once (slow) and shared by
// every program started with PlayerRun.
const std::filesystem::path& winePrefix();
// The TEMP folder that Wine gives programs in that prefix.
std::filesystem::path wineTempFolder();

// Polls `condition` until it holds or `limit` has passed; the result is
// whether it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

struct Geometry {
  int x;
  int y;
  int width;
  int height;
};

// A part of the screen, its pixels row by row from the top.
struct ScreenArea {
  Geometry place;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(place.width) +
                  static_cast<std::size_t>(x)];
  }
};

class PlayerRun {
 public:
  // Starts `program` of `build` under Wine in a new X session.
  PlayerRun(const WindowsBuild& build, const std::filesystem::path& program);
  // Starts `build`'s Wine with these arguments (a program and its own
  // arguments).
  // With a `winmmTrace` file, Wine's winmm trace goes there: what the sound
  // calls did, since there is no sound device to hear.
  PlayerRun(const WindowsBuild& build, const std::vector<std::string>& arguments,
            const std::filesystem::path& winmmTrace = {});
  // Ends whatever still runs and waits for the Wine server to go.
  ~PlayerRun();
  PlayerRun(const PlayerRun&) = delete;
  PlayerRun& operator=(const PlayerRun&) = delete;

  // The exit code once the program has ended within `limit`.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);
  bool running();

  // The X window of a visible top-level window with exactly this title, or
  // an empty string.
  std::string findWindow(const std::string& title);
  std::string waitForWindow(const std::string& title, std::chrono::milliseconds limit);
  // The titles of every visible window, one a line: what a failure shows.
  std::string visibleWindowNames();
  Geometry geometry(const std::string& window);
  Rgb pixel(int x, int y);
  ScreenArea screenArea(const Geometry& area);
  bool waitForPixel(int x, int y, Rgb colour, std::chrono::milliseconds limit);

  // Keys as xdotool names them, typed into the window after focusing it.
  void typeKeys(const std::string& window, const std::string& keys);
  // Keys to whatever has the keyboard focus.
  void typeKeys(const std::string& keys);
  // Text typed character by character where the keyboard focus is.
  void typeText(const std::string& text);
  // What the session's clipboard holds as text (after a copy in a program).
  std::string clipboardText();
  void resize(const std::string& window, int width, int height);
  // Sends WM_CLOSE to the windows of the program whose file has this name, as
  // taskkill without /f does: it ends its own way.
  void closeProgram(const std::string& fileName);
  // Ends the Windows session as logging off does (wineboot --end-session):
  // WM_QUERYENDSESSION and WM_ENDSESSION, then the programs are ended.
  void endSession();
  void click(int x, int y);
  // Runs another Windows program of `build` in this session, beside the
  // first, and waits for it: its exit code.
  int runAlongside(const WindowsBuild& build, const std::vector<std::string>& arguments);

 private:
  std::string inDisplay(const std::string& command) const;
  void stop();

  pid_t session_ = -1;
  std::optional<int> exitCode_;
  std::string xEnvironment_;  // "DISPLAY=... XAUTHORITY=..." of the session
};

}  // namespace tamrivo::e2e
