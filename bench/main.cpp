// tamrivo-bench FILE...: decoding speed of our GIF parser and decoder against
// giflib and wuffs, and against themselves compiled as the player stub is, in
// memory touched before (warm) and fresh from the system (cold), one line
// each per file and the smallest ratios last; then each file
// through `tamrivo dump` against a minimal giflib program, as whole processes.
// Without arguments: the record lookup against plain reading, then the
// default set (the giflib and wuffs sample pictures and image-gif's big
// animation when they are beside the project, and three GIFs made here).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "bench_gifs.h"
#include "gif_bench.h"
#include "process_bench.h"
#include "scan_bench.h"

namespace {

namespace fs = std::filesystem;
using tamrivo::bench::Bytes;
using tamrivo::bench::DecodeSpeeds;
using tamrivo::bench::NamedGif;

constexpr int gifRounds = 9;
constexpr int scanRounds = 7;
constexpr int processRuns = 15;
constexpr double processSeconds = 2.0;

Bytes readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

NamedGif namedFile(const fs::path& path, std::string name) {
  return {std::move(name), readWholeFile(path), path};
}

// Every *.gif in one corpus folder, by name.
std::vector<fs::path> corpusFolder(const fs::path& folder) {
  std::vector<fs::path> paths;
  if (!fs::is_directory(folder)) {
    std::printf("(no corpus at %s)\n", folder.c_str());
    return paths;
  }
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".gif") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<NamedGif> corpusGifs() {
  const fs::path corpora(TAMRIVO_CORPORA_DIR);
  std::vector<fs::path> paths = corpusFolder(corpora / "giflib");
  for (const fs::path& path : corpusFolder(corpora / "wuffs")) paths.push_back(path);
  const fs::path big = corpora / "image-gif" / "sample_big.gif";
  if (fs::is_regular_file(big)) paths.push_back(big);
  std::vector<NamedGif> gifs;
  for (const fs::path& path : paths) gifs.push_back(namedFile(path, path.filename().string()));
  return gifs;
}

void printScan() {
  const auto scan = tamrivo::bench::benchScan(scanRounds);
  std::printf("scan %.0f MiB findPayload %.1f MB/s read %.1f MB/s ratio %.2f\n", scan.mebibytes,
              scan.lookupMBps, scan.readMBps, scan.lookupMBps / scan.readMBps);
}

bool haveWuffs(const DecodeSpeeds& speeds) { return speeds.wuffs > 0; }

// "tamrivo X stub-flags S vs-bench-build B giflib Y ratio R[ wuffs W vs-wuffs V]"
void printSpeeds(const DecodeSpeeds& speeds) {
  std::printf("tamrivo %.1f stub-flags %.1f vs-bench-build %.2f giflib %.1f ratio %.2f",
              speeds.tamrivo, speeds.stubFlags, speeds.stubFlags / speeds.tamrivo, speeds.giflib,
              speeds.tamrivo / speeds.giflib);
  if (haveWuffs(speeds)) {
    std::printf(" wuffs %.1f vs-wuffs %.2f", speeds.wuffs, speeds.tamrivo / speeds.wuffs);
  }
}

int printGifs(const std::vector<NamedGif>& gifs) {
  double minRatio = std::numeric_limits<double>::infinity();
  double minWuffsRatio = std::numeric_limits<double>::infinity();
  double minStubFlagsRatio = std::numeric_limits<double>::infinity();
  bool allSame = true;
  for (const NamedGif& gif : gifs) {
    const auto r = tamrivo::bench::benchGif(gif.bytes, gifRounds);
    std::printf("%s frames %d mpix %.3f ", gif.name.c_str(), r.frames, r.megapixels);
    printSpeeds(r.warm);
    std::printf("%s%s\ncold %s ", r.sameAsGiflib ? "" : " (pixels differ from giflib's)",
                r.wuffsSameWork ? "" : " (wuffs decodes other frames)", gif.name.c_str());
    printSpeeds(r.cold);
    std::printf("\n");
    std::fflush(stdout);
    minRatio = std::min(minRatio, r.warm.tamrivo / r.warm.giflib);
    minStubFlagsRatio = std::min(minStubFlagsRatio, r.warm.stubFlags / r.warm.tamrivo);
    if (haveWuffs(r.warm)) minWuffsRatio = std::min(minWuffsRatio, r.warm.tamrivo / r.warm.wuffs);
    allSame = allSame && r.sameAsGiflib;
  }
  std::printf("min ratio vs giflib: %.2f\n", minRatio);
  std::printf("min ratio of the stub's build to the bench's: %.2f\n", minStubFlagsRatio);
  if (minWuffsRatio < std::numeric_limits<double>::infinity()) {
    std::printf("min ratio vs wuffs: %.2f\n", minWuffsRatio);
  } else {
    std::printf("(wuffs not built: no wuffs source beside the project)\n");
  }
  return allSame ? 0 : 1;
}

// The ratio is giflib's time over ours: above 1, `tamrivo dump` is quicker.
void printProcesses(const std::vector<NamedGif>& gifs) {
  double minRatio = std::numeric_limits<double>::infinity();
  for (const NamedGif& gif : gifs) {
    if (gif.path.empty()) continue;
    const auto r = tamrivo::bench::compareProcesses(gif.path, processRuns, processSeconds);
    if (!r) {
      std::printf("process %s: a program failed\n", gif.name.c_str());
      continue;
    }
    const double ratio = r->giflibSeconds / r->tamrivoSeconds;
    std::printf("process %s tamrivo-dump %.1f ms giflib-dump %.1f ms ratio %.2f peak %ld KiB\n",
                gif.name.c_str(), r->tamrivoSeconds * 1e3, r->giflibSeconds * 1e3, ratio,
                r->tamrivoPeakKibibytes.value_or(-1));
    std::fflush(stdout);
    minRatio = std::min(minRatio, ratio);
  }
  std::printf("min whole-process ratio vs giflib: %.2f\n", minRatio);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<NamedGif> gifs;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) gifs.push_back(namedFile(argv[i], argv[i]));
  } else {
    printScan();
    gifs = corpusGifs();
    for (NamedGif& made : tamrivo::bench::makeBenchGifs()) gifs.push_back(std::move(made));
  }
  const int result = printGifs(gifs);
  printProcesses(gifs);
  return result;
}
