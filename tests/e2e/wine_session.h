#pragma once
// Runs a Windows program under wine64 inside its own Xvfb session and looks
// at it the way a person would: windows by title, pixels on the screen,
// keys and clicks, the exit code.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/player_files.h"

namespace tamrivo::e2e {

using namespace std::chrono_literals;

// Why an end-to-end test cannot run `program` here: Wine, Xvfb, xdotool or
// ImageMagick missing, or the program not built (`howToBuild` says how to
// get it). Empty when it can.
std::string whyEndToEndCannotRun(const std::filesystem::path& program, const char* howToBuild);
inline constexpr char buildWin64Player[] = "build the win64 preset first";

// What a shell command writes to its standard output.
std::string commandOutput(const std::string& command);
// Runs a shell command in `folder`; its exit code (-1 when killed).
int runIn(const std::filesystem::path& folder, const std::string& command);
// Runs a console program under wine64 in `folder`, where Wine reads relative
// names on its drive Z:; its exit code. It needs no display, and the Wine
// server is gone after it, so that the next program's starts inside that
// program's X session. Wine names the files it makes in the Unix locale's
// encoding: UTF-8 here.
int runUnderWine(const std::filesystem::path& folder, const std::filesystem::path& program,
                 const std::string& arguments);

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
  // Starts `program` under wine64 in a new X session.
  explicit PlayerRun(const std::filesystem::path& program);
  // Starts wine64 with these arguments (a program and its own arguments).
  // With a `winmmTrace` file, Wine's winmm trace goes there: what the sound
  // calls did, since there is no sound device to hear.
  explicit PlayerRun(const std::vector<std::string>& arguments,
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
  // Runs another Windows program in this session, beside the first, and
  // waits for it: its exit code.
  int runAlongside(const std::vector<std::string>& arguments);

 private:
  std::string inDisplay(const std::string& command) const;
  void stop();

  pid_t session_ = -1;
  std::optional<int> exitCode_;
  std::string xEnvironment_;  // "DISPLAY=... XAUTHORITY=..." of the session
};

}  // namespace tamrivo::e2e
