// Checks the built Windows players: format, size, imports and that the stub
// holds no record head the player's own lookup would take for a payload;
// and the manifest and version information of every Windows program.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "payload/locator.h"
#include "support/temp_dir.h"

namespace tamrivo {
namespace {

// Opens the finished executables and compares what they hold with tables of expected facts:
// `builds` drives the player and maker suites, `programs` the suite on resources. Header fields
// are read straight from the file's bytes, while imports and resources come from the text that
// objdump and windres print into a pipe. block() cuts one resource out of windres's script, so
// those expectations are written in windres's own notation. Each fixture's SetUp skips the test
// when its executable has not been built.
struct PlayerBuild {
  const char* name;
  const char* path;
  const char* objdump;
  const char* windres;
  std::uint16_t machine;        // COFF machine type
  std::uint16_t optionalMagic;  // 0x10b PE32, 0x20b PE32+
  std::uintmax_t mostBytes;     // of the player: every player carries it
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlayerBuild; otherwise the parameter is printed as raw bytes, pointers included.
void PrintTo(const PlayerBuild& build, std::ostream* out) { *out << build.name; }

// The size limits are 32 KiB and 40 KiB. The maker suite runs over the same rows but takes from
// `path` only the directory, and does not check `mostBytes`.
const PlayerBuild builds[] = {
    {"win32", TAMRIVO_WIN32_PLAYER, "i686-w64-mingw32-objdump", "i686-w64-mingw32-windres", 0x014c,
     0x010b, 32768},
    {"win64", TAMRIVO_WIN64_PLAYER, "x86_64-w64-mingw32-objdump", "x86_64-w64-mingw32-windres",
     0x8664, 0x020b, 40960},
};

class WindowsBuild : public ::testing::TestWithParam<PlayerBuild> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(GetParam().path)) {
      GTEST_SKIP() << GetParam().path << " is not built; build the " << GetParam().name
                   << " preset first";
    }
  }
};

// Reads a little-endian number of at most four bytes, highest byte first: 4C 01 gives 0x01, then
// 0x01 << 8 | 0x4C = 0x14C. at() throws when a file ends early, which fails the test instead of
// reading past the image.
std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
  return v;
}

// Returns void because the ASSERT macros need it. They leave this function but not the calling
// test, so a caller should have nothing after the call that relies on their success.
void expectGuiProgram(const PlayerBuild& build, const std::string& path) {
  const auto image = testing::readAll(path);
  // The MZ header is 0x40 bytes long and its last field, at 0x3C, holds the offset of the PE
  // header.
  ASSERT_GT(image.size(), 0x40u);
  ASSERT_EQ(image[0], 'M');
  ASSERT_EQ(image[1], 'Z');
  const std::size_t pe = le(image, 0x3C, 4);
  ASSERT_EQ(le(image, pe, 4), 0x00004550u);  // "PE\0\0"
  EXPECT_EQ(le(image, pe + 4, 2), build.machine);
  // The signature takes 4 bytes and the COFF header 20, which puts the optional header at pe + 24;
  // the machine type is the COFF header's first field, hence pe + 4.
  const std::size_t optional = pe + 24;
  EXPECT_EQ(le(image, optional, 2), build.optionalMagic);
  // Offset 68 serves both formats: PE32+ has no BaseOfData (4 bytes) but an ImageBase 4 bytes
  // wider, so the fields after them line up again.
  EXPECT_EQ(le(image, optional + 68, 2), 2u) << "subsystem must be Windows GUI";
}

// The DLLs that the program at `path` imports, in lower case; empty when
// objdump cannot read it.
std::set<std::string> importedDlls(const PlayerBuild& build, const std::string& path) {
  // The quotes keep a path with spaces one argument for the shell.
  const std::string command = std::string(build.objdump) + " -p '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::set<std::string> dlls;
  if (pipe == nullptr) return dlls;
  std::array<char, 512> line{};
  while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
    std::string text = line.data();
    const auto at = text.find("DLL Name: ");
    if (at == std::string::npos) continue;
    // "DLL Name: " is 10 characters long, so a line ending in "DLL Name: KERNEL32.dll" leaves
    // "KERNEL32.dll" and, in the end, "kernel32.dll".
    std::string dll = text.substr(at + 10);
    // For a name of nothing but blanks the search gives npos, and npos + 1 wraps to 0, which
    // erases it whole.
    dll.erase(dll.find_last_not_of(" \r\n") + 1);
    std::transform(dll.begin(), dll.end(), dll.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    dlls.insert(dll);
  }
  // popen succeeds as soon as the shell starts, so an objdump that is not installed or fails shows
  // only in this status. Clearing the set keeps partial output from passing for a full import
  // list.
  if (pclose(pipe) != 0) dlls.clear();
  return dlls;
}

TEST_P(WindowsBuild, IsAGuiProgramOfItsArchitecture) {
  expectGuiProgram(GetParam(), GetParam().path);
}

TEST_P(WindowsBuild, FitsItsSizeLimit) {
  const std::uintmax_t size = std::filesystem::file_size(GetParam().path);
  std::printf("%s player: %ju bytes (at most %ju)\n", GetParam().name, size, GetParam().mostBytes);
  EXPECT_LE(size, GetParam().mostBytes);
}

TEST_P(WindowsBuild, ImportsTheFourSystemDllsItCallsOnly) {
  const std::set<std::string> dlls = importedDlls(GetParam(), GetParam().path);
  // No C runtime: the player starts without it.
  const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "winmm.dll"};
  // Without this the loop below would pass on an empty set, having checked nothing.
  ASSERT_FALSE(dlls.empty());
  for (const auto& dll : dlls) EXPECT_TRUE(system.count(dll)) << "imports " << dll;
}

// In a player file the records come after the stub, so the stub alone must give 0 for the three
// markers. Each search gets a Locator of its own, and EXPECT, unlike ASSERT, goes on to
// closeSourceFile after a mismatch.
TEST_P(WindowsBuild, HoldsNoRecordHead) {
  for (const char* marker : {gifMarker, waveMarker, midiMarker}) {
    Locator locator;
    EXPECT_EQ(findPayload(locator, GetParam().path, marker), 0) << marker;
    closeSourceFile(locator);
  }
}

// The resources as windres writes them back as a script, without comments
// and indentation.
std::vector<std::string> resourceScript(const PlayerBuild& build) {
  const std::string command = std::string(build.windres) + " -i '" + build.path + "' -O rc";
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::string> lines;
  // Callers take an empty result to mean that windres read no resources.
  if (pipe == nullptr) return lines;
  std::array<char, 1024> line{};
  while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
    std::string text = line.data();
    // The min matters for lines without a comment: erase(npos) would throw, while erase(size())
    // removes nothing.
    text.erase(std::min(text.find("/*"), text.size()));
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    const auto start = text.find_first_not_of(' ');
    if (start != std::string::npos) lines.push_back(text.substr(start));
  }
  pclose(pipe);
  return lines;
}

// The lines from `first` to the "END" of its outer "BEGIN".
std::vector<std::string> block(const std::vector<std::string>& lines, const std::string& first) {
  // `first` must equal a whole trimmed line. When no line does, both iterators are the end and the
  // result is empty.
  auto line = std::find(lines.begin(), lines.end(), first);
  const auto begin = line;
  // Counts nesting, so the END of an inner popup does not close the menu: for "1000 MENU" the
  // depth runs 1, 2, 1, 2, 1, 0. A block that never closes is returned up to the script's last
  // line.
  for (int depth = 0; line != lines.end(); ++line) {
    if (*line == "BEGIN") ++depth;
    if (*line == "END" && --depth == 0) return {begin, line + 1};
  }
  return {begin, line};
}

TEST_P(WindowsBuild, CarriesTheMenuTheAboutBoxAndTheIcon) {
  const auto script = resourceScript(GetParam());
  ASSERT_FALSE(script.empty()) << GetParam().windres << " read no resources";

  EXPECT_EQ(block(script, "1000 MENU"),
            (std::vector<std::string>{"1000 MENU", "BEGIN", "POPUP \"&File\"", "BEGIN",
                                      "MENUITEM \"E&xit\", 1002", "END", "POPUP \"&Help\"", "BEGIN",
                                      "MENUITEM \"&About\", 1003", "END", "END"}));

  // The box's template, then its fifteen controls: the maker's texts are
  // checked apart, the rest as they stand.
  const auto about = block(script, "1004 DIALOG 100, 101, 230, 164");
  ASSERT_EQ(about.size(), 4u + 2u + 15u) << "template, BEGIN and END, controls";
  EXPECT_EQ(std::vector<std::string>(about.begin(), about.begin() + 5),
            (std::vector<std::string>{"1004 DIALOG 100, 101, 230, 164", "STYLE 0x90c808c4",
                                      "CAPTION \"About Brisquel\"", "FONT 8, \"MS Sans Serif\"",
                                      "BEGIN"}));
  // Null asks for some text, whatever it says; "" in the table asks for an empty one.
  const char* const makersWords = nullptr;
  const struct {
    const char* text;  // null: the maker's own words
    const char* rest;  // identifier, class, style, x, y, width, height
  } controls[] = {
      {"Ok", "1, \"BUTTON\", 0x50010301, 170, 147, 50, 14"},
      {"AppIcon", "65535, \"STATIC\", 0x50000003, 4, 9, 18, 20"},
      {"Brisquel", "65535, \"BUTTON\", 0x50020007, 36, 8, 188, 40"},
      {"Version 1.0, Release B", "65535, \"STATIC\", 0x50000000, 40, 17, 108, 8"},
      {makersWords, "65535, \"STATIC\", 0x50000000, 40, 26, 108, 8"},
      {makersWords, "65535, \"STATIC\", 0x50000000, 40, 36, 108, 8"},
      {"", "65535, \"BUTTON\", 0x50020007, 36, 52, 188, 40"},
      {"World Wide Web:", "65535, \"STATIC\", 0x50000002, 40, 59, 76, 8"},
      {makersWords, "65535, \"STATIC\", 0x50000000, 123, 59, 80, 8"},
      {"Sales Inquiry E-Mail:", "65535, \"STATIC\", 0x50000002, 40, 68, 76, 8"},
      {makersWords, "65535, \"STATIC\", 0x50000000, 123, 68, 94, 8"},
      {"Tech. Support E-Mail:", "65535, \"STATIC\", 0x50000002, 40, 77, 76, 8"},
      {makersWords, "65535, \"STATIC\", 0x50000000, 123, 77, 90, 8"},
      {"", "65535, \"BUTTON\", 0x50020007, 36, 96, 188, 48"},
      {makersWords, "65535, \"STATIC\", 0x50000000, 40, 102, 172, 39"},
  };
  for (std::size_t i = 0; i < std::size(controls); ++i) {
    const std::string& line = about[5 + i];
    SCOPED_TRACE(line);
    // In CONTROL "Ok", 1, "BUTTON", ... the text starts at 9 and its closing quote is at 11, so
    // the rest starts at 14, past the quote, comma and space. An empty text matches at 9 itself.
    const auto textEnd = line.find("\", ", 9);  // after CONTROL "
    ASSERT_NE(textEnd, std::string::npos);
    EXPECT_EQ(line.substr(textEnd + 3), controls[i].rest) << "control " << i + 1;
    const std::string text = line.substr(9, textEnd - 9);
    if (controls[i].text != nullptr) {
      EXPECT_EQ(text, controls[i].text) << "control " << i + 1;
    } else {
      EXPECT_FALSE(text.empty()) << "control " << i + 1;
    }
  }
  // These are row numbers in `controls` and must move with its rows. The quote in the pattern
  // makes the text end in .example.
  for (const std::size_t address : {8u, 10u, 12u}) {  // web and e-mail addresses
    EXPECT_NE(about[5 + address].find(".example\""), std::string::npos) << about[5 + address];
  }

  // One icon group by name: a 32 × 32 and a 16 × 16 image of 16 colours.
  const auto icon = block(script, "\"APPICON\" 14");
  ASSERT_EQ(icon.size(), 6u);
  // The icon directory's header: a reserved 0, type 1 for icons, then the number of images.
  EXPECT_EQ(icon[2], "0, 1, 2,");
  // The escapes are octal bytes: \040 is 32 for width and height, \020 is 16 colours, \000 is
  // reserved. One plane and 4 bits per pixel follow.
  EXPECT_TRUE(icon[3].starts_with("\"\\040\\040\\020\\000\", 1, 4,"))
      << "32 × 32, 16 colours: " << icon[3];
  EXPECT_TRUE(icon[4].starts_with("\"\\020\\020\\020\\000\", 1, 4,"))
      << "16 × 16, 16 colours: " << icon[4];
}

// The generated names become part of the test names, so `name` must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Players, WindowsBuild, ::testing::ValuesIn(builds),
                         [](const auto& param) { return std::string(param.param.name); });

struct WindowsProgram {
  const char* name;
  const char* path;
  const char* windres;
  // The FileDescription to expect; the manifest test also compares it with the description
  // constants to tell which kind of program it has.
  const char* description;
  const char* originalName;
};

void PrintTo(const WindowsProgram& program, std::ostream* out) { *out << program.name; }

constexpr const char* i686Windres = "i686-w64-mingw32-windres";
constexpr const char* x86_64Windres = "x86_64-w64-mingw32-windres";
constexpr const char* playerDescription = "Quenlor Animation Player";
constexpr const char* toolDescription = "Tamrivo animation player maker";
constexpr const char* makerDescription = "Tamrivo Maker: makes animation players";

const WindowsProgram programs[] = {
    {"win32_player", TAMRIVO_WIN32_PLAYER, i686Windres, playerDescription, "tamrivo-player.exe"},
    {"win64_player", TAMRIVO_WIN64_PLAYER, x86_64Windres, playerDescription, "tamrivo-player.exe"},
    {"win32_tool", TAMRIVO_WIN32_TOOL, i686Windres, toolDescription, "tamrivo.exe"},
    {"win64_tool", TAMRIVO_WIN64_TOOL, x86_64Windres, toolDescription, "tamrivo.exe"},
    {"win32_maker", TAMRIVO_WIN32_MAKER, i686Windres, makerDescription, "tamrivo-maker.exe"},
    {"win64_maker", TAMRIVO_WIN64_MAKER, x86_64Windres, makerDescription, "tamrivo-maker.exe"},
};

class ProgramResources : public ::testing::TestWithParam<WindowsProgram> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(GetParam().path)) {
      GTEST_SKIP() << GetParam().path << " is not built";
    }
    // resourceScript reads only these two fields; the others stay null or zero.
    PlayerBuild build{};
    build.path = GetParam().path;
    build.windres = GetParam().windres;
    script_ = resourceScript(build);
    // A fatal failure in SetUp keeps the test's body from running, so the tests can rely on a
    // script with lines in it.
    ASSERT_FALSE(script_.empty()) << GetParam().windres << " read no resources";
  }
  std::vector<std::string> script_;
};

// The manifest's text, out of windres's quoted lines.
std::string manifestText(const std::vector<std::string>& script) {
  std::string text;
  // Type 24 is a manifest, here under the identifier 1.
  for (const std::string& line : block(script, "1 24")) {
    if (line.size() < 2 || line.front() != '"') continue;
    std::string piece = line.substr(1, line.rfind('"') - 1);
    // windres doubles a quote inside a string: level=""asInvoker"" becomes level="asInvoker".
    // Stepping past the quote that was kept turns four in a row into two. Backslash escapes stay
    // as written.
    for (std::size_t at = 0; (at = piece.find("\"\"", at)) != std::string::npos; ++at) {
      piece.erase(at, 1);
    }
    text += piece;
  }
  return text;
}

TEST_P(ProgramResources, AskForTheInvokersRightsOnWindowsVistaTo11) {
  const std::string manifest = manifestText(script_);
  ASSERT_FALSE(manifest.empty()) << "no manifest resource";
  EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"),
            std::string::npos)
      << manifest;
  for (const char* windows : {"{e2011457-1546-43c5-a5fe-008deee3d3f0}",   // Vista
                              "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",   // 7
                              "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",   // 8
                              "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",   // 8.1
                              "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})  // 10 and 11
  {
    EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + windows + "\"/>"),
              std::string::npos)
        << windows;
  }
  // The search also catches dpiAwareness, which begins with the same letters.
  if (std::string(GetParam().description) == playerDescription) {
    EXPECT_EQ(manifest.find("dpiAware"), std::string::npos) << "the system scales the player";
  }
  // The maker's window draws in the system's style and follows each
  // monitor's DPI; the player and the tool ask for neither.
  const bool maker = std::string(GetParam().description) == makerDescription;
  for (const char* asked :
       {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "PerMonitorV2"}) {
    // Comparing with `maker` checks both directions: the maker must have the entry, the others
    // must not.
    EXPECT_EQ(manifest.find(asked) != std::string::npos, maker) << asked << " in\n" << manifest;
  }
}

TEST_P(ProgramResources, CarryTheProjectsVersionAndNames) {
  const auto info = block(script_, "1 VERSIONINFO");
  ASSERT_GT(info.size(), 1u) << "no version information";
  const std::string version = TAMRIVO_VERSION;
  // The resource wants four numbers with commas: 1.2.3 becomes "1.2.3, 0", then "1, 2, 3, 0".
  std::string numbers = version + ", 0";
  for (std::size_t at = 0; (at = numbers.find('.', at)) != std::string::npos;) {
    numbers.replace(at, 1, ", ");
  }
  const auto has = [&](const std::string& line) {
    return std::find(info.begin(), info.end(), line) != info.end();
  };
  // The std::string(...) wrappers give the elements one type, which a loop over a braced list
  // needs.
  for (const std::string& line :
       {"FILEVERSION " + numbers, "PRODUCTVERSION " + numbers,
        std::string("VALUE \"FileDescription\", \"") + GetParam().description + "\"",
        std::string("VALUE \"CompanyName\", \"The Tamrivo developers\""),
        std::string("VALUE \"ProductName\", \"Tamrivo\""),
        "VALUE \"FileVersion\", \"" + version + "\"",
        "VALUE \"ProductVersion\", \"" + version + "\"",
        std::string("VALUE \"OriginalFilename\", \"") + GetParam().originalName + "\""}) {
    EXPECT_TRUE(has(line)) << "missing: " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramResources, ::testing::ValuesIn(programs),
                         [](const auto& param) { return std::string(param.param.name); });

// The maker, built beside each player: a GUI program of the same
// architecture that imports the system DLLs of a window with common
// controls and dialogs (and the registry, where it keeps its size, and
// Media Foundation, which decodes clips), and nothing else.
class WindowsMaker : public ::testing::TestWithParam<PlayerBuild> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(maker)) {
      GTEST_SKIP() << maker << " is not built; build the " << GetParam().name << " preset first";
    }
  }

  // Set when the fixture is constructed, before SetUp reads it; GetParam() is already valid then.
  const std::string maker =
      (std::filesystem::path(GetParam().path).parent_path() / "maker" / "tamrivo-maker.exe")
          .string();
};

TEST_P(WindowsMaker, IsAGuiProgramOfItsArchitecture) { expectGuiProgram(GetParam(), maker); }

TEST_P(WindowsMaker, ImportsTheWindowsDllsOfItsWindowOnly) {
  const std::set<std::string> dlls = importedDlls(GetParam(), maker);
  const std::set<std::string> allowed = {
      "kernel32.dll", "user32.dll", "gdi32.dll", "comdlg32.dll", "comctl32.dll", "shell32.dll",
      "winmm.dll",    "msvcrt.dll", "ole32.dll", "advapi32.dll", "mfplat.dll",   "mfreadwrite.dll"};
  // An objdump that failed leaves the set empty and fails here, so no separate check for that is
  // needed. Unlike the player, the maker may import the C runtime, msvcrt.dll.
  for (const char* needed : {"comctl32.dll", "comdlg32.dll", "shell32.dll", "user32.dll",
                             "mfplat.dll", "mfreadwrite.dll"}) {
    EXPECT_TRUE(dlls.count(needed)) << "imports no " << needed;
  }
  for (const auto& dll : dlls) EXPECT_TRUE(allowed.count(dll)) << "imports " << dll;
}

// Its icon, the player's drawing at every size Explorer and high DPI ask for.
TEST_P(WindowsMaker, CarriesItsIconAtEverySize) {
  PlayerBuild build = GetParam();
  build.path = maker.c_str();
  const auto script = resourceScript(build);
  ASSERT_FALSE(script.empty()) << build.windres << " read no resources";
  const auto icon = block(script, "\"APPICON\" 14");
  ASSERT_GT(icon.size(), 3u) << "no icon";
  std::set<std::pair<int, int>> images;  // size and bits per pixel
  // Entries start after the head, BEGIN and the directory's header; the last line, END, is left
  // out.
  for (std::size_t line = 3; line + 1 < icon.size(); ++line) {
    // "\ww\hh\cc\000", planes, bits per pixel, ...: width, height, colours
    // and a reserved byte, in octal where they are not plain characters.
    const std::string& entry = icon[line];
    std::string head;
    std::size_t at = 1;
    // Unpacks the quoted bytes: \040 becomes 32, while a plain 0 is the character code 48, as in a
    // 48 × 48 image. `at` ends on the closing quote, where the sscanf below starts.
    for (; at < entry.size() && entry[at] != '"'; ++at) {
      if (entry[at] != '\\') {
        head += entry[at];
        continue;
      }
      head += static_cast<char>(std::stoi(entry.substr(at + 1, 3), nullptr, 8));
      at += 3;
    }
    int planes = 0, bits = 0;
    if (head.size() != 4 || std::sscanf(entry.c_str() + at, "\", %d, %d,", &planes, &bits) != 2) {
      continue;
    }
    // A width is one byte, so 256 is stored as 0. The cast keeps widths from 128 up from turning
    // negative where char is signed.
    const int width = static_cast<std::uint8_t>(head[0]);
    images.emplace(width == 0 ? 256 : width, bits);
  }
  // Asks for ten images, five sizes at two depths; further ones in the file do no harm.
  for (const int size : {16, 24, 32, 48, 256}) {
    for (const int bits : {8, 32}) {
      EXPECT_TRUE(images.count({size, bits})) << size << " × " << size << ", " << bits << " bits";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Makers, WindowsMaker, ::testing::ValuesIn(builds),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tamrivo
