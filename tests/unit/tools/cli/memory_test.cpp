// The tool's peak memory with a sound of gigabytes: payloads go from file to
// file through a fixed buffer. The sound is a sparse file, so that it costs
// no disk, and so are the player and the extracted sound made from it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/gif_bytes.h"
#include "support/player_file.h"
#include "support/temp_dir.h"
#include "support/tool_process.h"

namespace tamrivo::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t soundBytes = 1'500'000'000;
// Far below the sound's size: one copy of it would pass this many times over.
constexpr long largestPeakKilobytes = 200 * 1024;

constexpr std::uint64_t waveHeaderSize = 44;
// Where a few sound bytes are not silence, so that a copy must carry them.
const std::uint64_t marks[] = {waveHeaderSize + soundBytes / 2, waveHeaderSize + soundBytes - 4};
const std::string mark = "tick";

// The bytes of `file` at `offset`.
std::string bytesAt(const fs::path& file, std::uint64_t offset, std::size_t count) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// A RIFF/WAVE header whose data chunk is `soundBytes` of silence, nearly all
// of it a hole in the file, but for the marks.
fs::path sparseWave(const TempDir& dir) {
  const fs::path wave =
      dir.write("long.wav", bytesOf("RIFF") + le32(36 + soundBytes) + bytesOf("WAVE") +
                                bytesOf("fmt ") + le32(16) +
                                Bytes{1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0} +
                                bytesOf("data") + le32(soundBytes));
  fs::resize_file(wave, waveHeaderSize + soundBytes);
  std::fstream out(wave, std::ios::binary | std::ios::in | std::ios::out);
  for (const std::uint64_t at : marks) {
    out.seekp(static_cast<std::streamoff>(at));
    out.write(mark.data(), static_cast<std::streamsize>(mark.size()));
  }
  return wave;
}

// Bytes on disk, holes left out.
std::uint64_t allocatedBytes(const fs::path& file) {
  struct stat status {};
  stat(file.c_str(), &status);
  return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

TEST(ToolMemory, PackInfoAndExtractOfAGigabyteSoundStaySmall) {
  TempDir dir;
  const fs::path wave = sparseWave(dir);
  const fs::path gif =
      dir.write("dot.gif", gifHeader(4, 2) + graphicControl(10) + image(0, 0, 4, 2) + trailer);
  const fs::path player = dir.path() / "player.exe";
  const fs::path back = dir.path() / "back";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } commands[] = {
      {"pack", {"pack", gif, "--wav", wave, "-o", player}},
      {"info", {"info", player}},
      {"extract", {"extract", player, back}},
  };
  for (const auto& command : commands) {
    const ToolRun run = waitForTool(startTool(command.arguments));
    EXPECT_EQ(run.exitCode, 0) << command.name;
    EXPECT_LT(run.peakKilobytes, largestPeakKilobytes) << command.name;
  }
  const fs::path extracted = back / "sound.wav";
  ASSERT_EQ(fs::file_size(extracted), fs::file_size(wave));
  EXPECT_EQ(bytesAt(extracted, 0, waveHeaderSize), bytesAt(wave, 0, waveHeaderSize));
  for (const std::uint64_t at : marks) EXPECT_EQ(bytesAt(extracted, at, mark.size()), mark) << at;
  // The silence stays holes, in the player as in the sound taken out of it.
  constexpr std::uint64_t fewBlocks = 16u << 20;
  EXPECT_LT(allocatedBytes(player), fewBlocks);
  EXPECT_LT(allocatedBytes(extracted), fewBlocks);
}

// A picture's PGM goes out row by row from the decoded frame: the frame is
// in memory once, its PGM never whole.
TEST(ToolMemory, DumpFramesHoldsNoSecondCopyOfAPicture) {
  TempDir dir;
  constexpr std::uint16_t side = 6000;
  const fs::path gif = dir.write(
      "large.gif", gifHeader(side, side) +
                       imageOf(0, 0, side, side, 0, {}, std::vector<std::uint8_t>(side * side, 1)) +
                       trailer);
  const fs::path frames = dir.path() / "frames";
  const ToolRun run = waitForTool(startTool({"dump", gif, "--frames", frames}));
  EXPECT_EQ(run.exitCode, 0);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow and quarantine outweigh the frame
  constexpr long frameKilobytes = long{side} * side / 1024;
  EXPECT_LT(run.peakKilobytes, frameKilobytes * 3 / 2);
#endif
  const fs::path picture = frames / "frame-0000.pgm";
  const std::string header = "P5\n6000 6000\n255\n";
  ASSERT_EQ(fs::file_size(picture), header.size() + std::uint64_t{side} * side);
  EXPECT_EQ(bytesAt(picture, 0, header.size()), header);
  EXPECT_EQ(bytesAt(picture, header.size() + std::uint64_t{side} * side - 2, 2), "\x01\x01");
}

}  // namespace
}  // namespace tamrivo::testing
