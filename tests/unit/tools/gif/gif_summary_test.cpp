// What the tool tells about a GIF: the player's view of it, and warnings
// where the player shows it differently from a browser.
#include "tools/gif/gif_summary.h"

#include <gtest/gtest.h>

#include "support/gif_bytes.h"
#include "support/problem_text.h"

namespace tamrivo::tool {
namespace {

using namespace tamrivo::testing;

// Builds small GIFs block by block and checks what summarizeGif makes of them. The summary it
// returns feeds everything else: its warnings are compared directly, describeGif turns it into the
// lines shown to the user, and gifRefusal decides from it whether the player could show the GIF at
// all. The parameterised cases cover the warnings, and the single tests cover the counted figures,
// the still picture and the refusals.
constexpr std::uint8_t transparent = 1;
// Disposal methods sit in bits 2 to 4 of a graphic control's packed byte, above the transparency
// flag in bit 0, hence the shift by 2.
constexpr std::uint8_t restoreBackground = 2 << 2;
constexpr std::uint8_t restorePrevious = 3 << 2;
constexpr std::uint8_t doNotDispose = 1 << 2;

// An empty list means that the GIF must give no warning at all.
struct WarningCase {
  const char* name;
  Bytes gif;
  std::vector<std::string> warnings;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of its GIF.
void PrintTo(const WarningCase& c, std::ostream* out) { *out << c.name; }

class GifWarnings : public ::testing::TestWithParam<WarningCase> {};

// The whole list is compared, so a warning that is extra, missing or out of order fails the case.
TEST_P(GifWarnings, NameWhatThePlayerShowsDifferently) {
  EXPECT_EQ(summarizeGif(GetParam().gif).warnings, GetParam().warnings);
}

// Frame numbers in the texts start at 1. One affected frame is named alone; several are counted
// and the first is named, so frames 2 and 3 give "2 frames, the first is frame 2". A delay of 10
// is above the 0 or 1 that adds the timing warning, which keeps that warning out of cases about
// something else. For the screen of 4x2, a frame at left 3 and 2 wide reaches 5, and one at top 1
// and 2 high reaches 3.
INSTANTIATE_TEST_SUITE_P(
    Gifs, GifWarnings,
    ::testing::Values(
        WarningCase{"PlainFrames",
                    gifHeader(4, 2) + graphicControl(10, doNotDispose) + image(0, 0, 4, 2) +
                        graphicControl(10) + image(2, 0, 2, 2) + trailer,
                    {}},
        WarningCase{"Transparency",
                    gifHeader(4, 2) + graphicControl(10) + image(0, 0, 4, 2) +
                        graphicControl(10, transparent) + image(0, 0, 4, 2) +
                        graphicControl(10, transparent) + image(0, 0, 4, 2) + trailer,
                    {"transparency is ignored: the player draws a transparent colour like any "
                     "other (2 frames, the first is frame 2)"}},
        WarningCase{"DisposalToBackgroundOrPrevious",
                    gifHeader(4, 2) + graphicControl(10, restoreBackground) + image(0, 0, 4, 2) +
                        graphicControl(10, restorePrevious) + image(0, 0, 4, 2) + trailer,
                    {"disposal is ignored: the player draws each frame over the last and never "
                     "clears one away (2 frames, the first is frame 1)"}},
        // A control's flags belong to the next image only.
        WarningCase{"FlagsDoNotCarryOverToTheNextImage",
                    gifHeader(4, 2) + graphicControl(10, transparent) + image(0, 0, 4, 2) +
                        image(0, 0, 4, 2) + trailer,
                    {"transparency is ignored: the player draws a transparent colour like any "
                     "other (frame 1)",
                     "frames with a delay of 0 or 1 last 10 ms in the player and 100 ms in "
                     "browsers; --min-delay 10 gives browser timing (frame 2)"}},
        WarningCase{"LocalColourTable",
                    gifHeader(4, 2) + image(0, 0, 4, 2, 0, true) + trailer,
                    {"local colour tables are not used: the player shows those frames in the "
                     "global table's colours (frame 1)"}},
        WarningCase{"FramesOutsideTheScreen",
                    gifHeader(4, 2) + graphicControl(10) + image(0, 0, 4, 2) + graphicControl(10) +
                        image(3, 0, 2, 2) + graphicControl(10) + image(0, 1, 1, 2) + trailer,
                    {"frames reaching outside the 4x2 logical screen are cut (2 frames, the first "
                     "is frame 2)"}},
        // A single frame stays on screen, so its delay does not matter.
        WarningCase{"ShortDelayOfAStillPicture", gifHeader(4, 2) + image(0, 0, 4, 2) + trailer, {}},
        WarningCase{"ShortDelays",
                    gifHeader(4, 2) + graphicControl(1) + image(0, 0, 4, 2) + graphicControl(2) +
                        image(0, 0, 4, 2) + trailer,
                    {"frames with a delay of 0 or 1 last 10 ms in the player and 100 ms in "
                     "browsers; --min-delay 10 gives browser timing (frame 1)"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(GifSummary, CountsScreenColoursFramesTimeAndMemoryAsThePlayerWill) {
  // Rows are stored 4-byte aligned: 5 wide takes 8 bytes a row, 2 wide takes 4.
  const Bytes gif = gifHeader(5, 3, 0x82) + graphicControl(0) + image(0, 0, 5, 3) +
                    graphicControl(7) + image(1, 1, 2, 2) + trailer;
  const GifSummary summary = summarizeGif(gif);
  EXPECT_EQ(summary.screenWidth, 5);
  EXPECT_EQ(summary.screenHeight, 3);
  // The 0x82 in the header sets the global table flag, and its low three bits, 2, mean 2 to the
  // power of 2 + 1 entries.
  EXPECT_EQ(summary.colorCount, 8);
  EXPECT_EQ(summary.frameCount, 2);
  EXPECT_EQ(summary.loopMilliseconds, 10 + 70) << "a delay of 0 waits 10 ms";
  // 24 bytes for the 5x3 frame and 8 for the 2x2 one.
  EXPECT_EQ(summary.frameBytes, 8u * 3 + 4u * 2);
  // The canvas has the size of the screen, with the same row padding. Its 24 bytes and the 32 of
  // the frames make the 56 reported below.
  EXPECT_EQ(summary.canvasBytes, 8u * 3);
  EXPECT_EQ(describeGif(summary),
            (std::vector<std::string>{"5x3 logical screen, 8 colours, 2 frames, 80 ms per loop",
                                      "memory for decoded frames and canvas: 56 bytes (32 + 24)"}));
  EXPECT_EQ(problemText(gifRefusal(summary)), "");
}

// With a single frame the description names no loop time, and the count is written in the
// singular. The 0x80 sets the table flag with size bits of 0, which gives 2 colours.
TEST(GifSummary, OneFrameIsAStillPicture) {
  const GifSummary summary = summarizeGif(gifHeader(4, 2, 0x80) + image(0, 0, 4, 2) + trailer);
  EXPECT_EQ(describeGif(summary)[0], "4x2 logical screen, 2 colours, 1 frame, a still picture");
}

// Bytes that are no GIF, or no bytes at all, still give a summary, and the refusal comes from
// that. The missing colour table is reported ahead of missing frames, as the last two inputs have
// neither.
TEST(GifSummary, RefusesWhatThePlayerWouldNotShow) {
  struct Case {
    Bytes gif;
    const char* refusal;
  } cases[] = {
      {gifHeader(4, 2, 0x00) + image(0, 0, 4, 2) + trailer, "the GIF has no global colour table"},
      {gifHeader(4, 2) + trailer, "the GIF has no frames"},
      {Bytes{'n', 'o', 't', ' ', 'a', ' ', 'G', 'I', 'F'}, "the GIF has no global colour table"},
      {Bytes{}, "the GIF has no global colour table"},
  };
  for (const Case& c : cases) EXPECT_EQ(problemText(gifRefusal(summarizeGif(c.gif))), c.refusal);
}

}  // namespace
}  // namespace tamrivo::tool
