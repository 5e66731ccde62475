/*
 * Runs two dump programs on one GIF as fresh child processes, in alternation, so that a slow spell
 * of the machine falls on both, and reduces each one's times to a median; a last, untimed run of
 * the first takes its peak memory by way of a report file.
 */
#include "process_bench.h"

#include <string>
#include <vector>

#include "child_process.h"
#include "timing.h"

namespace tamrivo::bench {

std::optional<ProcessComparison> compareProcesses(const std::filesystem::path& gif, int runs,
                                                  double seconds) {
  const std::vector<std::string> tamrivo = {TAMRIVO_TOOL, "dump", gif.string()};
  const std::vector<std::string> giflib = {GIFLIB_DUMP, gif.string()};
  // The first runs bring the file and the programs into the page cache.
  if (runChild(tamrivo).exitCode != 0 || runChild(giflib).exitCode != 0) return std::nullopt;
  std::vector<double> tamrivoSeconds;
  std::vector<double> giflibSeconds;
  double spent = 0;
  // Both limits must be met to stop: with 5 runs, 0.2 s and 10 ms a pair, about 20 rounds.
  for (int run = 0; run < runs || spent < seconds; ++run) {
    tamrivoSeconds.push_back(runChild(tamrivo).seconds);
    giflibSeconds.push_back(runChild(giflib).seconds);
    spent += tamrivoSeconds.back() + giflibSeconds.back();
  }
  const std::filesystem::path report =
      std::filesystem::temp_directory_path() / "tamrivo-bench-peak.txt";
  const std::optional<long> peak = peakKibibytes(tamrivo, report);
  std::filesystem::remove(report);
  return ProcessComparison{median(tamrivoSeconds), median(giflibSeconds), peak};
}

}  // namespace tamrivo::bench
