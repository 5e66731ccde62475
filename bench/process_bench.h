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

// Each program runs at least `runs` times, and more while the runs so far
// take less than `seconds`, so that the medians of small files, each run a
// few milliseconds, ride out a busy moment of the machine. None when either
// program fails on the file.
std::optional<ProcessComparison> compareProcesses(const std::filesystem::path& gif, int runs,
                                                  double seconds);

}  // namespace tamrivo::bench
