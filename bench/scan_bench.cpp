/*
 * Measures how fast the payload lookup goes through a large file that holds no record, the case in
 * which it can't stop early. A plain read of the same file in pieces of the same size gives the
 * speed to compare with. Both take turns on a cached temporary file, and the medians are returned.
 */
#include "scan_bench.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "payload/locator.h"
#include "platform/files.h"
#include "timing.h"

namespace tamrivo::bench {

namespace {

constexpr std::uint32_t fileBytes = 256u << 20;

// Random bytes: a "*" every 256 bytes on average, never a whole record head.
std::string writeFileWithoutRecord() {
  char folder[] = "/tmp/tamrivo-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) throw std::runtime_error("no temporary folder");
  const std::string path = std::string(folder) + "/no-record.bin";
  std::ofstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot write " + path);
  // A fixed seed gives the same bytes in every run, so results can be compared.
  std::mt19937 random(3);
  std::vector<std::uint32_t> piece(1u << 18);
  // Each piece is 1 MiB (2^18 words of 4 bytes), so 256 passes end exactly at fileBytes.
  for (std::uint32_t done = 0; done < fileBytes; done += sizeof(std::uint32_t) * piece.size()) {
    for (auto& word : piece) word = random();
    file.write(reinterpret_cast<const char*>(piece.data()),
               static_cast<std::streamsize>(sizeof(std::uint32_t) * piece.size()));
  }
  return path;
}

std::uint64_t readInPieces(const std::string& path) {
  const platform::FileHandle file = platform::openForReading(path.c_str());
  alignas(scanBufferSize) char piece[scanBufferSize];  // like the lookup's own buffer
  std::uint64_t total = 0;
  std::uint32_t delivered = 0;
  while (platform::readFile(file, piece, sizeof piece, delivered) && delivered > 0) {
    total += delivered;
  }
  platform::closeFile(file);
  return total;
}

// The file goes first, since a folder can be removed only when empty.
void removeFile(const std::string& path) {
  platform::deleteFile(path.c_str());
  std::remove(path.substr(0, path.rfind('/')).c_str());
}

}  // namespace

ScanBenchResult benchScan(int rounds) {
  const std::string path = writeFileWithoutRecord();
  readInPieces(path);  // into the page cache
  const double megabytes = fileBytes / 1e6;
  std::vector<double> lookupSpeeds;
  std::vector<double> readSpeeds;
  for (int round = 0; round < rounds; ++round) {
    // Opening and closing are timed along with the search, as they are in readInPieces().
    lookupSpeeds.push_back(megabytes / secondsFor([&] {
                             Locator locator;
                             if (findPayload(locator, path.c_str(), gifMarker) != 0) {
                               throw std::runtime_error("a record where there is none");
                             }
                             closeSourceFile(locator);
                           }));
    readSpeeds.push_back(megabytes / secondsFor([&] { readInPieces(path); }));
  }
  removeFile(path);
  // The size is in MiB (256), while the speeds count millions of bytes (268.4 for the file).
  return {fileBytes / 1048576.0, median(lookupSpeeds), median(readSpeeds)};
}

}  // namespace tamrivo::bench
