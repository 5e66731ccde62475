// tamrivo-bench FILE...: decoding speed of our GIF parser and decoder against
// giflib, one line per file and the smallest ratio last. Without arguments:
// the record lookup against plain reading, then the default set (giflib's
// sample pictures when they are beside the project, and three GIFs made here).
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
#include "scan_bench.h"

namespace {

using tamrivo::bench::Bytes;
using tamrivo::bench::NamedGif;

constexpr int gifRounds = 7;
constexpr int scanRounds = 7;

Bytes readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<NamedGif> corpusGifs() {
  const std::filesystem::path folder = std::filesystem::path(TAMRIVO_CORPORA_DIR) / "giflib";
  std::vector<std::filesystem::path> paths;
  if (std::filesystem::is_directory(folder)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".gif") paths.push_back(entry.path());
    }
  } else {
    std::printf("(no giflib corpus at %s)\n", folder.c_str());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<NamedGif> gifs;
  for (const auto& path : paths) gifs.push_back({path.filename().string(), readWholeFile(path)});
  return gifs;
}

void printScan() {
  const auto scan = tamrivo::bench::benchScan(scanRounds);
  std::printf("scan %.0f MiB findPayload %.1f MB/s read %.1f MB/s ratio %.2f\n", scan.mebibytes,
              scan.lookupMBps, scan.readMBps, scan.lookupMBps / scan.readMBps);
}

int printGifs(const std::vector<NamedGif>& gifs) {
  double minRatio = std::numeric_limits<double>::infinity();
  bool allSame = true;
  for (const NamedGif& gif : gifs) {
    const auto r = tamrivo::bench::benchGif(gif.bytes, gifRounds);
    const double ratio = r.tamrivoMBps / r.giflibMBps;
    std::printf("%s frames %d mpix %.3f tamrivo %.1f giflib %.1f ratio %.2f%s\n", gif.name.c_str(),
                r.frames, r.megapixels, r.tamrivoMBps, r.giflibMBps, ratio,
                r.sameAsGiflib ? "" : " (pixels differ from giflib's)");
    std::fflush(stdout);
    minRatio = std::min(minRatio, ratio);
    allSame = allSame && r.sameAsGiflib;
  }
  std::printf("min ratio vs giflib: %.2f\n", minRatio);
  return allSame ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<NamedGif> gifs;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) gifs.push_back({argv[i], readWholeFile(argv[i])});
  } else {
    printScan();
    gifs = corpusGifs();
    for (NamedGif& made : tamrivo::bench::makeBenchGifs()) gifs.push_back(std::move(made));
  }
  return printGifs(gifs);
}
