// The player's decode budget as the tool applies it: counted from the image
// descriptors, and pack, info and dump refusing a GIF that the player would cut.
#include "tools/gif/frame_budget.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/limits.h"
#include "support/gif_bytes.h"
#include "support/player_file.h"
#include "support/temp_dir.h"
#include "tools/cli/dump_command.h"
#include "tools/cli/info_command.h"
#include "tools/cli/pack_command.h"

namespace tamrivo::tool {
namespace {

namespace fs = std::filesystem;
using namespace tamrivo::testing;

// An image descriptor of any size whose data is only a clear and an end
// code, so that a GIF can declare huge frames in a few bytes.
Bytes emptyImage(std::uint16_t width, std::uint16_t height) {
  return {
      0x2C,
      0,
      0,
      0,
      0,  // left, top
      static_cast<std::uint8_t>(width),
      static_cast<std::uint8_t>(width >> 8),
      static_cast<std::uint8_t>(height),
      static_cast<std::uint8_t>(height >> 8),
      0,  // packed: no local table
      2,  // minimum code size
      1,
      0x2C,
      0,  // one sub-block: clear (4) then end (5) in 3-bit codes, terminator
  };
}

Bytes firstBytes(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

Bytes repeated(const Bytes& block, int times) {
  Bytes bytes;
  for (int i = 0; i < times; ++i) bytes = bytes + block;
  return bytes;
}

// `count` 1 × 1 frames of 100 ms whose colour alternates, so that no
// rewrite merges them.
Bytes blinkingDot(int count) {
  Bytes gif = gifHeader(1, 1, 0x80);
  const Bytes frames[] = {graphicControl(10) + imageOf(0, 0, 1, 1, 0, {}, {0}),
                          graphicControl(10) + imageOf(0, 0, 1, 1, 0, {}, {1})};
  gif.reserve(gif.size() + frames[0].size() * static_cast<std::size_t>(count) + 1);
  for (int i = 0; i < count; ++i) gif.insert(gif.end(), frames[i % 2].begin(), frames[i % 2].end());
  return gif + trailer;
}

TEST(FrameNeed, CountsTheImagesAsThePlayersParserReachesThem) {
  const Bytes header = gifHeader(4, 2);
  const Bytes malformedControl = {0x21, 0xF9, 3, 0, 0, 0, 0};
  const struct {
    const char* name;
    Bytes gif;
    FrameNeed need;
  } cases[] = {
      {"NoImages", header + trailer, {0, 0, 0}},
      // Rows are padded to 4 bytes, as the player's bitmaps are.
      {"RowsPadded", header + emptyImage(5, 3) + trailer, {24, 1, 1}},
      {"ExactlyTheBudgetInOne", header + emptyImage(32768, 32768) + trailer, {1u << 30, 1, 1}},
      // 32765 × 32769 pixels are within it, their padded rows are not.
      {"PaddingPastTheBudget",
       header + emptyImage(32765, 32769) + trailer,
       {32768ull * 32769, 1, 0}},
      {"SixteenAtTheBudget",
       header + repeated(emptyImage(8192, 8192), 16) + trailer,
       {1u << 30, 16, 16}},
      {"SeventeenPastIt",
       header + repeated(emptyImage(8192, 8192), 17) + trailer,
       {17u << 26, 17, 16}},
      {"HugeFirstThenSmall",
       header + emptyImage(65535, 65535) + emptyImage(1, 1) + trailer,
       {65536ull * 65535 + 4, 2, 0}},
      {"StopsAtAMalformedGraphicControl",
       header + emptyImage(1, 1) + malformedControl + emptyImage(65535, 65535) + trailer,
       {4, 1, 1}},
      {"StopsAtAByteThatStartsNoBlock",
       header + emptyImage(1, 1) + Bytes{0x00} + emptyImage(65535, 65535) + trailer,
       {4, 1, 1}},
      {"CountsAnImageThatTheFileCuts",
       header + emptyImage(1, 1) + firstBytes(emptyImage(65535, 65535), 11),
       {4 + 65536ull * 65535, 2, 1}},
      {"FrameCountAtTheLimit", blinkingDot(maxFrameCount), {4u * maxFrameCount, 65536, 65536}},
      {"FrameCountPastIt",
       blinkingDot(maxFrameCount + 1),
       {4u * (maxFrameCount + 1), 65537, 65536}},
  };
  for (const auto& c : cases) {
    const FrameNeed need = frameNeedOf(c.gif);
    EXPECT_EQ(need.pixelBytes, c.need.pixelBytes) << c.name;
    EXPECT_EQ(need.frames, c.need.frames) << c.name;
    EXPECT_EQ(need.framesWithin, c.need.framesWithin) << c.name;
    EXPECT_EQ(!frameBudgetProblem(c.gif), c.need.framesWithin == c.need.frames) << c.name;
  }
}

// What one command does with a GIF: its exit code and error stream.
struct Verdict {
  int exitCode;
  std::string err;
};

struct BudgetCase {
  const char* name;
  Bytes gif;
  Verdict packKept, packRewritten, info, dump;
};

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

const std::string hugeFrame =
    "error: the GIF is past the player's limits: it would need 4,294,901,760 bytes of frame "
    "pixels (at most 1,073,741,824); the player would show no frame of it\n";
const std::string tooManyFrames =
    "error: the GIF is past the player's limits: it would need 65,537 frames (at most 65,536); "
    "the player would show only its first 65,536 frames\n";
// Where the GIF is rewritten, the refusal offers what would fit.
const std::string tooManyFramesOffered =
    "error: the GIF is past the player's limits: it would need 65,537 frames (at most 65,536); "
    "the player would show only its first 65,536 frames; --fps 9 would fit\n";
const std::string nothingWhole =
    "error: the GIF's first image data is not whole, and a browser shows nothing; the player "
    "would show nothing\n";
const std::string seventeenFrames =
    "error: the GIF is past the player's limits: it would need 1,140,850,688 bytes of frame "
    "pixels (at most 1,073,741,824); the player would show only its first 16 frames\n";
const std::string seventeenFramesOffered =
    "error: the GIF is past the player's limits: it would need 1,140,850,688 bytes of frame "
    "pixels (at most 1,073,741,824); the player would show only its first 16 frames; --fps 9 or "
    "--fit 7788x7788 would fit\n";

class FrameBudget : public ::testing::TestWithParam<BudgetCase> {
 protected:
  Verdict pack(bool keepGif) {
    PackSettings options{gif, {}, {}, dir.path() / "player.exe", {}, std::nullopt};
    options.keepGif = keepGif;
    std::ostringstream out, err;
    const int exitCode = runPack(options, {out, err});
    EXPECT_EQ(fs::remove(options.out), exitCode == exitSuccess);
    return {exitCode, keepOnlyErrors(err.str())};
  }
  Verdict info() {
    std::ostringstream out, err;
    const int exitCode = runInfo(gif, {out, err});
    return {exitCode, keepOnlyErrors(err.str())};
  }
  // With --frames for a GIF to refuse, which must leave no picture; an
  // accepted one would write each of its many or large frames.
  Verdict dump(bool withFrames) {
    std::ostringstream out, err;
    const fs::path frames = dir.path() / "frames";
    const int exitCode =
        runDump({gif.string(), withFrames ? frames.string() : ""}, Console{out, err});
    EXPECT_FALSE(fs::exists(frames));
    return {exitCode, keepOnlyErrors(err.str())};
  }
  // Warnings of what the player shows otherwise play no part here.
  static std::string keepOnlyErrors(const std::string& text) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("error: ")) kept += line + '\n';
    }
    return kept;
  }

  TempDir dir;
  const fs::path gif = dir.write("anim.gif", GetParam().gif);
};

void expectVerdict(const Verdict& got, const Verdict& wanted, const char* command) {
  EXPECT_EQ(got.exitCode, wanted.exitCode) << command;
  EXPECT_EQ(got.err, wanted.err) << command;
}

TEST_P(FrameBudget, PackInfoAndDumpRefuseWhatThePlayerWouldCut) {
  expectVerdict(pack(true), GetParam().packKept, "pack --keep-gif");
  expectVerdict(pack(false), GetParam().packRewritten, "pack");
  expectVerdict(info(), GetParam().info, "info");
  expectVerdict(dump(GetParam().dump.exitCode != 0), GetParam().dump, "dump");
}

const Verdict accepted{0, ""};

INSTANTIATE_TEST_SUITE_P(
    Gifs, FrameBudget,
    ::testing::Values(
        // 42 bytes: refused before anything is decoded, rewritten or not,
        // as every animation past the budget is.
        BudgetCase{"HugeFrame",
                   gifHeader(4, 2) + graphicControl(10) + emptyImage(65535, 65535) + trailer,
                   {1, hugeFrame},
                   {1, hugeFrame},
                   {1, hugeFrame},
                   {1, hugeFrame}},
        // Rewritten, the dot still blinks 65,537 times.
        BudgetCase{"TooManyFrames",
                   blinkingDot(maxFrameCount + 1),
                   {1, tooManyFrames},
                   {1, tooManyFramesOffered},
                   {1, tooManyFramesOffered},
                   {1, tooManyFrames}},
        BudgetCase{"AtTheFrameLimit", blinkingDot(maxFrameCount), accepted, accepted, accepted,
                   accepted},
        // Images without pixel data: past the budget, refused as such; within
        // it, a browser shows none of them, so there is nothing to rewrite.
        BudgetCase{"PastThePixelBudget",
                   gifHeader(1, 1) + repeated(emptyImage(8192, 8192), 17) + trailer,
                   {1, seventeenFrames},
                   {1, seventeenFramesOffered},
                   {1, seventeenFramesOffered},
                   {1, seventeenFrames}},
        BudgetCase{"AtThePixelBudget",
                   gifHeader(1, 1) + repeated(emptyImage(8192, 8192), 16) + trailer,
                   accepted,
                   {1, nothingWhole},
                   accepted,
                   accepted}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tamrivo::tool
