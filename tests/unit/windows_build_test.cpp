// Checks the built Windows players: format, imports and that the stub holds
// no record head the player's own lookup would take for a payload.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "payload/locator.h"
#include "support/temp_dir.h"

namespace tamrivo {
namespace {

// One built player with the tool that lists its imports and the header values that tell its
// architecture.
struct PlayerBuild {
  const char* name;
  const char* path;
  const char* objdump;
  std::uint16_t machine;       // COFF machine type
  std::uint16_t optionalMagic;  // 0x10b PE32, 0x20b PE32+
};

const PlayerBuild builds[] = {
    {"win32", TAMRIVO_WIN32_PLAYER, "i686-w64-mingw32-objdump", 0x014c, 0x010b},
    {"win64", TAMRIVO_WIN64_PLAYER, "x86_64-w64-mingw32-objdump", 0x8664, 0x020b},
};

class WindowsBuild : public ::testing::TestWithParam<PlayerBuild> {
 protected:
  // Skipping here keeps the test body from running, so a machine without the Windows builds
  // reports skipped tests, not failures.
  void SetUp() override {
    if (!std::filesystem::exists(GetParam().path)) {
      GTEST_SKIP() << GetParam().path << " is not built; build the " << GetParam().name
                   << " preset first";
    }
  }
};

// Reads a little-endian number of up to four bytes, starting from the highest: 64 86 becomes 0x86,
// then 0x8664. The checked at() throws on an offset past the end, so a cut-off file fails the
// test.
std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
  return v;
}

TEST_P(WindowsBuild, IsAGuiProgramOfItsArchitecture) {
  const auto image = testing::readAll(GetParam().path);
  ASSERT_GT(image.size(), 0x40u);
  ASSERT_EQ(image[0], 'M');
  ASSERT_EQ(image[1], 'Z');
  // The DOS header keeps the offset of the PE header at 0x3C; the size check above covers these
  // four bytes.
  const std::size_t pe = le(image, 0x3C, 4);
  ASSERT_EQ(le(image, pe, 4), 0x00004550u);  // "PE\0\0"
  EXPECT_EQ(le(image, pe + 4, 2), GetParam().machine);
  // The optional header follows the 4-byte signature and the 20-byte COFF header.
  const std::size_t optional = pe + 24;
  EXPECT_EQ(le(image, optional, 2), GetParam().optionalMagic);
  // The subsystem is at offset 68 in PE32 and PE32+ alike, so one check serves both.
  EXPECT_EQ(le(image, optional + 68, 2), 2u) << "subsystem must be Windows GUI";
}

TEST_P(WindowsBuild, ImportsWindowsSystemDllsOnly) {
  const std::string command = std::string(GetParam().objdump) + " -p '" + GetParam().path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> dlls;
  std::array<char, 512> line{};
  while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
    std::string text = line.data();
    const auto at = text.find("DLL Name: ");
    if (at == std::string::npos) continue;
    // 10 is the length of "DLL Name: ".
    std::string dll = text.substr(at + 10);
    dll.erase(dll.find_last_not_of(" \r\n") + 1);
    // Import names may come in any case, and the list below is in lower case.
    std::transform(dll.begin(), dll.end(), dll.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    dlls.insert(dll);
  }
  // A missing or failing objdump shows here as a non-zero status.
  ASSERT_EQ(pclose(pipe), 0) << command;
  const std::set<std::string> system = {"kernel32.dll", "user32.dll",   "gdi32.dll",
                                        "winmm.dll",    "msvcrt.dll",   "advapi32.dll",
                                        "shell32.dll",  "comctl32.dll", "ole32.dll"};
  // With no names at all the loop below would pass without checking anything.
  ASSERT_FALSE(dlls.empty());
  for (const auto& dll : dlls) EXPECT_TRUE(system.count(dll)) << "imports " << dll;
}

TEST_P(WindowsBuild, HoldsNoRecordHead) {
  for (const char* marker : {gifMarker, waveMarker, midiMarker}) {
    Locator locator;
    // EXPECT lets the test go on after a failure, so the locator is still closed and the other
    // markers are tried.
    EXPECT_EQ(findPayload(locator, GetParam().path, marker), 0) << marker;
    closeSourceFile(locator);
  }
}

INSTANTIATE_TEST_SUITE_P(Players, WindowsBuild, ::testing::ValuesIn(builds),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tamrivo
