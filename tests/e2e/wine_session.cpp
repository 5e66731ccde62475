/*
 * Runs Windows programs under Wine for the tests, either to their end from a shell or inside a
 * private virtual X display that is watched and driven from outside. Both ways first call
 * winePrefix(), which exports Wine's settings to this process and initialises the prefix once;
 * child processes inherit them. A PlayerRun forks an xvfb-run session, learns its display through
 * a pipe, and puts those variables before each later xdotool, import or Wine command. Waiting is
 * done by polling through waitUntil, and a session whose exit has not been seen is killed on
 * destruction.
 */
#include "e2e/wine_session.h"

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace tamrivo::e2e {

namespace {

// Constants, not paths: the test rows read them before main.
constexpr char wine32[] = "/usr/lib/wine/wine";
constexpr char wine64[] = "/usr/lib/wine/wine64";
constexpr char wineserver[] = "/usr/lib/wine/wineserver";

bool onPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

std::string commandOutput(const std::string& command) {
  // The deleter closes the pipe even if appending throws. The exit status is dropped, so callers
  // judge a command by what it printed.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  // This catches a shell that could not be started; a missing program inside the command merely
  // gives empty output.
  if (!pipe) throw std::runtime_error("cannot run: " + command);
  std::string output;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) {
    output.append(chunk, got);
  }
  return output;
}

int runIn(const std::filesystem::path& folder, const std::string& command) {
  // With && the command does not run in the wrong folder when cd fails.
  const int status = std::system(("cd '" + folder.string() + "' && " + command).c_str());
  // A wait status packs the exit code: 2 arrives as 512 on Linux and is unpacked to 2. A shell
  // ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runUnderWine(const WindowsBuild& build, const std::filesystem::path& folder,
                 const std::filesystem::path& program, const std::string& arguments) {
  // This has to come first, because the shell below inherits the prefix from the environment.
  winePrefix();
  // The arguments are not quoted, so a caller may add a redirection such as "> info.txt", which
  // lands in `folder`. Without DISPLAY the program cannot reach an X server that the tests happen
  // to run in.
  const int exitCode = runIn(folder, "env -u DISPLAY LC_ALL=C.UTF-8 " + build.wine.string() + " '" +
                                         program.string() + "' " + arguments);
  // Waiting for the Wine server keeps it from outliving this call and being picked up by a later
  // session with another display.
  runIn(folder, std::string(wineserver) + " -w");
  return exitCode;
}

namespace {

void run(const std::string& command) {
  // The outcome is judged by what the screen shows, not by the tool's status.
  [[maybe_unused]] const int status = std::system(command.c_str());
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The prefix of this run: given by the test driver to share it between test
// processes, else a temporary one for this process.
std::filesystem::path choosePrefix() {
  // A shared prefix belongs to whoever set the variable.
  if (const char* shared = std::getenv("TAMRIVO_E2E_WINEPREFIX")) return shared;
  // Static, so the folder lasts as long as the process and every run in it uses the same prefix.
  static const testing::TempDir ownPrefix;
  return ownPrefix.path() / "prefix";
}

// Initialises the prefix outside any X session, then waits for its Wine
// server to end, so that the programs' own server starts inside theirs.
void initialisePrefix(const std::filesystem::path& prefix) {
  // Wine keeps its registry in system.reg, so the file marks a prefix that is already set up and
  // saves the slow boot.
  if (std::filesystem::exists(prefix / "system.reg")) return;
  std::filesystem::create_directories(prefix.parent_path());
  // The command does not name the prefix: it relies on WINEPREFIX having been exported by
  // winePrefix().
  run("env -u DISPLAY " + std::string(wine64) + " wineboot --init >/dev/null 2>&1");
  run(std::string(wineserver) + " -w");
  if (!std::filesystem::exists(prefix / "system.reg")) {
    throw std::runtime_error("wineboot did not initialise " + prefix.string());
  }
}

std::optional<int> exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;  // killed
}

}  // namespace

// Built on first use, so test rows that ask before main get a complete list whatever the order of
// static initialisation.
const std::vector<WindowsBuild>& windowsBuilds() {
  static const std::vector<WindowsBuild> builds = {
      {"x86", wine32, TAMRIVO_WIN32_PLAYER, TAMRIVO_WIN32_TOOL, TAMRIVO_WIN32_MAKER,
       "build the win32 preset first", "the built-in 32-bit player"},
      {"x64", wine64, TAMRIVO_WIN64_PLAYER, TAMRIVO_WIN64_TOOL, TAMRIVO_WIN64_MAKER,
       "build the win32 and then the win64 preset first", "the x86_64 player"},
  };
  return builds;
}

namespace {

// The 64-bit Wine is required for either build, since it also initialises the prefix. Everything
// absent is gathered, so one skip message names it all.
std::string whyEndToEndCannotRun() {
  std::string missing;
  for (const char* wineProgram : {wine64, wineserver}) {
    if (!std::filesystem::exists(wineProgram)) missing += std::string(" ") + wineProgram;
  }
  for (const char* tool : {"xvfb-run", "xdotool", "import"}) {
    if (!onPath(tool)) missing += std::string(" ") + tool;
  }
  if (missing.empty()) return "";
  return "end-to-end tests need wine64, xvfb-run, xdotool and ImageMagick; missing:" + missing;
}

// Asked once: the answer is the machine's.
const std::string& why32BitProgramsCannotRun() {
  static const std::string why = []() -> std::string {
    const std::string said =
        commandOutput(std::string("bash '") + TAMRIVO_RUNS_32_BIT_PROGRAMS + "' 2>&1");
    // Silence from the script means that 32-bit programs run; otherwise its first line becomes the
    // reason for skipping.
    if (!said.empty()) return said.substr(0, said.find('\n'));
    if (!std::filesystem::exists(wine32)) {
      return "no 32-bit Wine (" + std::string(wine32) +
             "): scripts/setup.sh installs wine32:i386 where 32-bit programs run";
    }
    return "";
  }();
  return why;
}

}  // namespace

// The machine is checked before the program, so the advice to build something appears only where
// the result could run.
std::string whyCannotRun(const WindowsBuild& build, const std::filesystem::path& program) {
  if (std::string why = whyEndToEndCannotRun(); !why.empty()) return why;
  if (build.wine == wine32) {
    if (const std::string& why = why32BitProgramsCannotRun(); !why.empty()) return why;
  }
  if (!std::filesystem::exists(program)) return "no " + program.string() + "; " + build.howToBuild;
  return "";
}

// The first call does the work and later ones return the same path. If initialisation throws, the
// static stays unset and the next call tries again.
const std::filesystem::path& winePrefix() {
  static const std::filesystem::path prefix = [] {
    const std::filesystem::path chosen = choosePrefix();
    setenv("WINEPREFIX", chosen.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    // The empty value disables both DLLs, which keeps Wine from offering to install Mono and Gecko
    // during the boot.
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    // Wine reads Unix file names in the locale's character set and takes its
    // ANSI code page from the locale's language: UTF-8 names, and code page
    // 1252 as on a Western system, where Chinese or Cyrillic names become "?"
    // for the ANSI calls.
    setenv("LC_ALL", "C.UTF-8", 1);
    // Comes after all the exports, because the boot's commands read them from the environment.
    initialisePrefix(chosen);
    return chosen;
  }();
  return prefix;
}

// Wine names the Windows user's folder after the Unix user. Calling this also initialises the
// prefix.
std::filesystem::path wineTempFolder() {
  const passwd* user = getpwuid(getuid());
  return winePrefix() / "drive_c" / "users" / (user != nullptr ? user->pw_name : "root") / "Temp";
}

// The condition is tested before the clock, so it is tried at least once even with a zero limit.
// With 250 ms and a quick condition, the tries fall at about 0, 100, 200 and 300 ms, the last one
// after the deadline.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
}

PlayerRun::PlayerRun(const WindowsBuild& build, const std::filesystem::path& program)
    : PlayerRun(build, std::vector<std::string>{program.string()}) {}

PlayerRun::PlayerRun(const WindowsBuild& build, const std::vector<std::string>& arguments,
                     const std::filesystem::path& winmmTrace) {
  winePrefix();
  int displayPipe[2];
  if (pipe(displayPipe) != 0) throw std::runtime_error("cannot make a pipe");
  // The session reports its display and X authority on descriptor 3, runs
  // the program, and waits for the Wine server to end before the X server goes.
  const char* script =
      "echo \"DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY\" >&3; exec 3>&-; server=$1; trace=$2; "
      "shift 2; if [ -n \"$trace\" ]; then \"$@\" 2>\"$trace\"; else \"$@\"; fi; status=$?; "
      "\"$server\" -w; exit $status";
  // The "sh" after the script becomes $0, so the server is $1 and the trace $2; after "shift 2",
  // "$@" is Wine and its arguments. An empty trace is still passed, or the positions would move.
  // The option -a lets xvfb-run pick a free display number.
  std::vector<const char*> argv = {"xvfb-run",
                                   "-a",
                                   "-s",
                                   "-screen 0 1024x768x24",
                                   "sh",
                                   "-c",
                                   script,
                                   "sh",
                                   wineserver,
                                   winmmTrace.c_str(),
                                   build.wine.c_str()};
  // Only pointers are stored, so the strings have to stay alive until execvp; the caller's
  // references see to that.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  session_ = fork();
  if (session_ == 0) {
    // A process group of its own lets stop() kill xvfb-run, the shell and their children with one
    // signal.
    setpgid(0, 0);
    close(displayPipe[0]);
    // If the pipe already sits on descriptor 3, closing it after dup2 would close the very
    // descriptor the script writes to.
    if (displayPipe[1] != 3) {
      dup2(displayPipe[1], 3);
      close(displayPipe[1]);
    }
    if (!winmmTrace.empty()) setenv("WINEDEBUG", "-all,trace+winmm", 1);
    execvp(argv[0], const_cast<char* const*>(argv.data()));
    // _exit skips the static destructors that the child copied from the test process, among them
    // the temporary prefix's.
    _exit(127);
  }
  // With the parent's write end closed, a session that dies early ends the pipe: poll returns at
  // once and read gives 0, instead of the full 30 seconds passing.
  close(displayPipe[1]);
  pollfd readable = {displayPipe[0], POLLIN, 0};
  char line[512] = {};
  if (poll(&readable, 1, 30000) == 1) {
    const ssize_t got = read(displayPipe[0], line, sizeof line - 1);
    if (got > 0) xEnvironment_.assign(line, static_cast<std::size_t>(got));
  }
  close(displayPipe[0]);
  // The text is later put before commands on one shell line; a newline left at its end would cut
  // the variables off from the command.
  while (!xEnvironment_.empty() && (xEnvironment_.back() == '\n' || xEnvironment_.back() == '\r')) {
    xEnvironment_.pop_back();
  }
  if (xEnvironment_.empty()) {
    // The destructor does not run for an object whose constructor throws, so the session has to be
    // ended here.
    stop();
    throw std::runtime_error("the X session did not start");
  }
}

PlayerRun::~PlayerRun() {
  // Once the exit is recorded the child has been reaped, and its number may belong to another
  // process, so nothing is killed.
  if (!exitCode_) stop();
}

void PlayerRun::stop() {
  // After a failed fork the value is -1, and there is no group to kill.
  if (session_ > 0) {
    // The negative number addresses the whole process group.
    kill(-session_, SIGKILL);
    int status = 0;
    waitpid(session_, &status, 0);
    exitCode_ = exitCodeOf(status);
  }
  // The Wine server detaches from its starter and can survive the group's kill, so it is ended
  // separately. This acts on the whole prefix, including other programs running in it.
  run(std::string(wineserver) + " -k >/dev/null 2>&1");
  run(std::string(wineserver) + " -w");
}

std::optional<int> PlayerRun::waitForExit(std::chrono::milliseconds limit) {
  // The result can be ignored: on a timeout exitCode_ is still empty, which is what the caller
  // gets.
  waitUntil([this] { return !running(); }, limit);
  return exitCode_;
}

bool PlayerRun::running() {
  // A child can be reaped only once. Asking waitpid again would fail, and the test below would
  // take that for a running program.
  if (exitCode_) return false;
  int status = 0;
  if (waitpid(session_, &status, WNOHANG) != session_) return true;
  exitCode_ = exitCodeOf(status);
  return false;
}

// The shell applies leading assignments to one simple command only, so `command` should not be a
// pipeline or a list.
std::string PlayerRun::inDisplay(const std::string& command) const {
  return xEnvironment_ + " " + command;
}

std::string PlayerRun::findWindow(const std::string& title) {
  // The title is used as a regular expression between ^ and $. xdotool prints one window per line
  // and the first is taken; no match gives an empty string.
  const std::string found = commandOutput(inDisplay("xdotool search --onlyvisible --name " +
                                                    quoted("^" + title + "$") + " 2>/dev/null"));
  return found.substr(0, found.find('\n'));
}

std::string PlayerRun::waitForWindow(const std::string& title, std::chrono::milliseconds limit) {
  std::string window;
  waitUntil([&] { return !(window = findWindow(title)).empty(); }, limit);
  return window;
}

std::string PlayerRun::visibleWindowNames() {
  // %@ stands for all the windows the search found, so their names come out one per line.
  return commandOutput(
      inDisplay("xdotool search --onlyvisible --name '' getwindowname %@ 2>/dev/null"));
}

Geometry PlayerRun::geometry(const std::string& window) {
  // The output is lines of the form KEY=value: "WIDTH=160" splits at index 5 into WIDTH and 160.
  // Keys that are absent leave their field at 0.
  std::istringstream lines(commandOutput(inDisplay("xdotool getwindowgeometry --shell " + window)));
  Geometry geometry = {};
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const int value = std::atoi(line.c_str() + equals + 1);
    if (key == "X") geometry.x = value;
    if (key == "Y") geometry.y = value;
    if (key == "WIDTH") geometry.width = value;
    if (key == "HEIGHT") geometry.height = value;
  }
  return geometry;
}

Rgb PlayerRun::pixel(int x, int y) {
  const std::string bytes =
      commandOutput(inDisplay("import -window root -crop 1x1+" + std::to_string(x) + "+" +
                              std::to_string(y) + " -depth 8 rgb:- 2>/dev/null"));
  // A failed capture reads as black, so black alone does not prove that the screen was read.
  if (bytes.size() < 3) return Rgb{0, 0, 0};
  return Rgb{static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]),
             static_cast<std::uint8_t>(bytes[2])};
}

ScreenArea PlayerRun::screenArea(const Geometry& area) {
  const std::string bytes =
      commandOutput(inDisplay("import -window root -crop " + std::to_string(area.width) + "x" +
                              std::to_string(area.height) + "+" + std::to_string(area.x) + "+" +
                              std::to_string(area.y) + " -depth 8 rgb:- 2>/dev/null"));
  ScreenArea screen{area, {}};
  const std::size_t count = static_cast<std::size_t>(area.width) * area.height;
  // Three bytes per pixel, row by row: an area of 160 by 96 needs 46080. A short capture gives an
  // empty result, not a partial picture.
  if (bytes.size() < count * 3) return {};
  for (std::size_t i = 0; i < count; ++i) {
    screen.pixels.push_back({static_cast<std::uint8_t>(bytes[3 * i]),
                             static_cast<std::uint8_t>(bytes[3 * i + 1]),
                             static_cast<std::uint8_t>(bytes[3 * i + 2])});
  }
  return screen;
}

bool PlayerRun::waitForPixel(int x, int y, Rgb colour, std::chrono::milliseconds limit) {
  // Each try captures the screen anew, so a colour shown more briefly than the gap between
  // captures can be missed.
  return waitUntil([&] { return pixel(x, y) == colour; }, limit);
}

void PlayerRun::typeKeys(const std::string& window, const std::string& keys) {
  // Both actions share one xdotool call, and --sync holds the keys back until the window has the
  // focus.
  run(inDisplay("xdotool windowfocus --sync " + window + " key " + keys));
}

// Goes to whichever window has the focus, such as a dialog the player opened.
void PlayerRun::typeKeys(const std::string& keys) { run(inDisplay("xdotool key " + keys)); }

void PlayerRun::typeText(const std::string& text) {
  run(inDisplay("xdotool type --delay 50 " + quoted(text)));
}

std::string PlayerRun::clipboardText() {
  // xclip waits for the clipboard's owner to answer; the timeout keeps an owner that never does
  // from hanging the test.
  return commandOutput(inDisplay("timeout 10 xclip -selection clipboard -o 2>/dev/null"));
}

void PlayerRun::closeProgram(const std::string& fileName) {
  // Without /f, taskkill asks the program to close rather than ending it by force, so its own
  // shutdown code can run.
  run(inDisplay(std::string(wine64) + " taskkill /im " + quoted(fileName) + " >/dev/null 2>&1"));
}

void PlayerRun::endSession() {
  run(inDisplay(std::string(wine64) + " wineboot --end-session >/dev/null 2>&1"));
}

void PlayerRun::resize(const std::string& window, int width, int height) {
  run(inDisplay("xdotool windowsize " + window + " " + std::to_string(width) + " " +
                std::to_string(height)));
}

int PlayerRun::runAlongside(const WindowsBuild& build, const std::vector<std::string>& arguments) {
  std::string command = build.wine.string();
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  // Blocks until the program ends. It uses the same prefix and display as the player, so the two
  // share a Wine server and a screen.
  const int status = std::system(inDisplay(command + " 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PlayerRun::click(int x, int y) {
  // The position is in screen coordinates, so a caller adds the window's origin from geometry().
  // Button 1 is the left one.
  run(inDisplay("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
}

}  // namespace tamrivo::e2e
