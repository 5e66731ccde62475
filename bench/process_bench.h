#pragma once
// Whole processes: `tamrivo dump FILE` against the least giflib program that
// prints the same, each started afresh, taking turns.
#include <filesystem>
#include <optional>

namespace tamrivo::bench {

struct ProcessComparison {
  double tamrivoSeconds;  // medians
  double giflibSeconds;
  std::optional<long> tamrivoPeakKibibytes;
};

// None when either program fails on the file.
std::optional<ProcessComparison> compareProcesses(const std::filesystem::path& gif, int runs);

}  // namespace tamrivo::bench
