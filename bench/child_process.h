#pragma once
// Runs a program as a child process, quietly: its wall time, and its own
// peak memory.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tamrivo::bench {

struct ChildRun {
  int exitCode = -1;  // -1: it did not start or did not exit normally
  double seconds = 0;
};

ChildRun runChild(const std::vector<std::string>& arguments);

// The largest resident set of the program, in KiB, as GNU time reads it off
// the kernel; none when the program fails. `report` holds the figure.
std::optional<long> peakKibibytes(const std::vector<std::string>& arguments,
                                  const std::filesystem::path& report);

}  // namespace tamrivo::bench
