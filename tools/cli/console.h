#pragma once
// Where a command's results, errors and warnings go: one line each.
#include <functional>
#include <ostream>
#include <string_view>

namespace tamrivo::tool {

struct Console {
  std::ostream& out;
  std::ostream& err;

  void error(std::string_view message) const { err << "error: " << message << '\n'; }
  void warning(std::string_view message) const { err << "warning: " << message << '\n'; }
};

// Exit codes of every command.
inline constexpr int exitSuccess = 0;
inline constexpr int exitRefused = 1;
inline constexpr int exitUsage = 2;

// The exit code of `run`, or exitRefused after one error line for whatever
// it throws, so that no failure ends the tool with an abort.
int runReportingFailures(const Console& console, const std::function<int()>& run);

}  // namespace tamrivo::tool
