/*
 * Puts marker bytes just below 2 GiB, just above it and past 4 GiB in a sparse file, then finds
 * them again through the platform's open, size, seek and read calls.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace tamrivo {
namespace {

constexpr std::uint64_t twoGiB = std::uint64_t{1} << 31;
constexpr std::uint64_t fourGiB = std::uint64_t{1} << 32;

// Records of a player may lie past 2 GiB (after a long WAV), even past 4 GiB.
TEST(PlatformFiles, SeekAndSizeReachPastFourGiB) {
  // The first offset is the largest a signed 32-bit number holds. The last, cut to 32 bits, would
  // be 5, where the file holds a zero byte and not 'c'.
  const struct {
    std::uint64_t offset;
    char byte;
  } marks[] = {{twoGiB - 1, 'a'}, {twoGiB + 3, 'b'}, {fourGiB + 5, 'c'}};
  const std::uint64_t size = fourGiB + 16;
  const testing::TempDir dir;
  const auto path = dir.path() / "sparse.exe";
  { std::ofstream create(path, std::ios::binary); }
  std::filesystem::resize_file(path, size);  // sparse: takes no disk space
  {
    // Opening for input as well as output keeps the resized file; output alone would truncate it.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& mark : marks) {
      file.seekp(static_cast<std::streamoff>(mark.offset));
      file.put(mark.byte);
    }
  }

  const platform::FileHandle file = platform::openForReading(path.c_str());
  ASSERT_NE(file, platform::noFile);
  std::uint64_t reported = 0;
  EXPECT_TRUE(platform::fileSize(file, reported));
  EXPECT_EQ(reported, size);
  for (const auto& mark : marks) {
    SCOPED_TRACE(mark.offset);
    ASSERT_TRUE(platform::seekFile(file, mark.offset));
    char byte = 0;
    std::uint32_t delivered = 0;
    EXPECT_TRUE(platform::readFile(file, &byte, 1, delivered));
    EXPECT_EQ(delivered, 1u);
    EXPECT_EQ(byte, mark.byte);
  }
  platform::closeFile(file);
}

}  // namespace
}  // namespace tamrivo
