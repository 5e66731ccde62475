#pragma once
// Where a command's results, errors and warnings go: one line each.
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

}  // namespace tamrivo::tool
