#pragma once
// Where a command's results, errors and warnings go: one line each.
#include <functional>
#include <ostream>
#include <string_view>

#include "tools/foundation/problem.h"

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

// The one way a command says no: the problem on one error line; exitRefused.
int refuse(const Console& console, const Problem& problem);

// The exit code of `run`, or exitRefused after one error line for whatever
// it throws, so that no failure ends the tool with an abort.
int runReportingFailures(const Console& console, const std::function<int()>& run);

}  // namespace tamrivo::tool
