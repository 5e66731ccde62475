#include "window/scrolling.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tamrivo {
namespace {

using Calls = std::vector<std::string>;

// The handle is only a number, no real window. windowText has to spell the same number as the
// recorded calls do, or no expected call would match.
const HWND window = reinterpret_cast<HWND>(std::uintptr_t{0x5a10});
const std::string windowText = "0x5a10";

constexpr std::int32_t pictureWidth = 356;
constexpr std::int32_t pictureHeight = 245;

// Every metric differs, so one taken for another shows in the ranges.
constexpr int frameWidth = 4;
constexpr int frameHeight = 3;
constexpr int captionHeight = 19;
constexpr int menuHeight = 20;
constexpr int verticalBarWidth = 17;
constexpr int horizontalBarHeight = 15;

// The outer size that the window is created with for the picture.
constexpr int creationWidth = pictureWidth + 2 * frameWidth;
// With the metrics above the outer size is 356 + 8 = 364 by 245 + 6 + 19 + 20 = 290.
constexpr int creationHeight = pictureHeight + 2 * frameHeight + captionHeight + menuHeight;

// Cuts each recorded call at its first parenthesis, so that a test can compare the sequence of
// calls without their arguments.
Calls namesOf(const Calls& calls) {
  Calls names;
  for (const auto& call : calls) names.push_back(call.substr(0, call.find('(')));
  return names;
}

// Walks the calls in the outer loop, so the result keeps the order in which they were made,
// whatever the order of the wanted names.
Calls callsNamedAnyOf(std::initializer_list<const char*> wanted) {
  Calls found;
  for (const auto& call : standin::calls()) {
    for (const char* name : wanted) {
      // The added parenthesis makes the whole name match: without it a wanted name would also take
      // calls of a longer name that begins the same way.
      if (call.rfind(std::string(name) + "(", 0) == 0) found.push_back(call);
    }
  }
  return found;
}

// The fixed arguments are part of the check: a range starts at 0 and is set with redraw on.
std::string setRange(int bar, int maximum) {
  return "SetScrollRange(" + windowText + ", " + std::to_string(bar) + ", 0, " +
         std::to_string(maximum) + ", 1)";
}
// Redraw is 0 where a position is pulled back ahead of a range change, since setting the range
// redraws the bar anyway, and 1 where a scroll command moves it.
std::string setPosition(int bar, int position, int redraw) {
  return "SetScrollPos(" + windowText + ", " + std::to_string(bar) + ", " +
         std::to_string(position) + ", " + std::to_string(redraw) + ")";
}
// A null rectangle stands for the whole client area, and the final 1 asks for the background to be
// erased.
const std::string invalidateAllWithErase = "InvalidateRect(" + windowText + ", null, 1)";

class ScrollingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset();
    standin::setSystemMetric(SM_CXFRAME, frameWidth);
    standin::setSystemMetric(SM_CYFRAME, frameHeight);
    standin::setSystemMetric(SM_CYCAPTION, captionHeight);
    standin::setSystemMetric(SM_CYMENU, menuHeight);
    standin::setSystemMetric(SM_CXVSCROLL, verticalBarWidth);
    standin::setSystemMetric(SM_CYHSCROLL, horizontalBarHeight);
  }
};

// One window size with the bars before it and what must follow. The braces of a bar hold minimum,
// maximum and position, in that order.
struct SizeCase {
  const char* name;
  RECT windowRect;  // screen coordinates, away from the origin
  standin::ScrollBar horizontalBefore;
  standin::ScrollBar verticalBefore;
  // The picture's pixels that do not fit across, plus the vertical bar's width when bars are
  // shown. 50 pixels too narrow gives 50 + 17 = 67.
  int horizontalMaximum;
  // Worked out like the horizontal maximum, with the bar's height. A window too narrow but tall
  // enough still gets 15 here, because the horizontal bar covers that much of the picture.
  int verticalMaximum;
  int horizontalPosition;
  int verticalPosition;
  // Compared in order. When the picture fits, the vertical bar is set before the horizontal one;
  // when it does not, the horizontal comes first. SetScrollPos appears only where the old position
  // lies beyond the new maximum, just before that bar's range, and the one repaint comes last.
  Calls changes;  // the SetScrollPos, SetScrollRange and InvalidateRect calls
};

class WindowSizing : public ScrollingTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WindowSizing, SetsBothRangesFromTheWindowRectangle) {
  const SizeCase& c = GetParam();
  // The code under test gets the outer rectangle, so it has to take off the frame, caption and
  // menu itself to find the room for the picture.
  standin::setWindowRect(window, c.windowRect);
  standin::setScrollBar(window, SB_HORZ, c.horizontalBefore);
  standin::setScrollBar(window, SB_VERT, c.verticalBefore);

  updateScrollRanges(window, pictureWidth, pictureHeight);

  const standin::ScrollBar horizontal = standin::scrollBar(window, SB_HORZ);
  const standin::ScrollBar vertical = standin::scrollBar(window, SB_VERT);
  EXPECT_EQ(horizontal.minimum, 0);
  EXPECT_EQ(horizontal.maximum, c.horizontalMaximum);
  EXPECT_EQ(horizontal.position, c.horizontalPosition);
  EXPECT_EQ(vertical.minimum, 0);
  EXPECT_EQ(vertical.maximum, c.verticalMaximum);
  EXPECT_EQ(vertical.position, c.verticalPosition);
  // The whole list is compared, so a needless extra call fails the case as surely as a missing
  // one.
  EXPECT_EQ(callsNamedAnyOf({"SetScrollPos", "SetScrollRange", "InvalidateRect"}), c.changes);
}

// Position 0 lies inside any new range, so the cases that start from this bar expect no
// SetScrollPos.
constexpr standin::ScrollBar standardBar{0, 100, 0};

// The least obvious numbers: the shrinking case is 356 + 17 - 80 + 8 = 301 wide outside and 293
// inside, so 356 - 293 + 17 = 80. The minimised window leaves 28 - 6 - 19 - 20 = -17 pixels of
// height, and the negative room is not cut to zero: the vertical maximum is 245 + 15 + 17 = 277,
// more than the picture's height.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowSizing,
    ::testing::Values(
        SizeCase{"CreationSizeHidesBothAndReturnsToTheCorner",
                 {100, 50, 100 + creationWidth, 50 + creationHeight},
                 {0, 100, 30},
                 {0, 100, 20},
                 0,
                 0,
                 0,
                 0,
                 {setPosition(SB_VERT, 0, 0), setRange(SB_VERT, 0), setPosition(SB_HORZ, 0, 0),
                  setRange(SB_HORZ, 0), invalidateAllWithErase}},
        SizeCase{"FiftyPixelsTooNarrowShowsBothBars",
                 {100, 50, 100 + creationWidth - 50, 50 + creationHeight},
                 standardBar,
                 standardBar,
                 50 + verticalBarWidth,
                 horizontalBarHeight,
                 0,
                 0,
                 {setRange(SB_HORZ, 50 + verticalBarWidth), setRange(SB_VERT, horizontalBarHeight),
                  invalidateAllWithErase}},
        SizeCase{"TooShortByMoreThanABar",
                 {100, 50, 100 + creationWidth, 50 + creationHeight - 30},
                 standardBar,
                 standardBar,
                 verticalBarWidth,
                 30 + horizontalBarHeight,
                 0,
                 0,
                 {setRange(SB_HORZ, verticalBarWidth), setRange(SB_VERT, 30 + horizontalBarHeight),
                  invalidateAllWithErase}},
        SizeCase{"LargerThanThePicture",
                 {100, 50, 100 + creationWidth + 60, 50 + creationHeight + 40},
                 standardBar,
                 standardBar,
                 0,
                 0,
                 0,
                 0,
                 {setRange(SB_VERT, 0), setRange(SB_HORZ, 0), invalidateAllWithErase}},
        // Shrinking so that the horizontal maximum becomes 80 while the bar
        // stands at 120: pulled back without redraw before the range is set.
        SizeCase{"ShrinkingPullsThePositionBack",
                 {100, 50, 100 + pictureWidth + verticalBarWidth - 80 + 2 * frameWidth,
                  50 + creationHeight},
                 {0, 200, 120},
                 {0, 100, 10},
                 80,
                 horizontalBarHeight,
                 80,
                 10,
                 {setPosition(SB_HORZ, 80, 0), setRange(SB_HORZ, 80),
                  setRange(SB_VERT, horizontalBarHeight), invalidateAllWithErase}},
        SizeCase{"PositionsInsideTheNewRangesStay",
                 {100, 50, 100 + creationWidth - 100, 50 + creationHeight - 100},
                 {0, 80, 60},
                 {0, 90, 70},
                 100 + verticalBarWidth,
                 100 + horizontalBarHeight,
                 60,
                 70,
                 {setRange(SB_HORZ, 100 + verticalBarWidth),
                  setRange(SB_VERT, 100 + horizontalBarHeight), invalidateAllWithErase}},
        // Windows parks a minimised window far off screen, 160 × 28 pixels.
        SizeCase{"MinimisedLikeAnyOtherSize",
                 {-32000, -32000, -31840, -31972},
                 standardBar,
                 standardBar,
                 pictureWidth + verticalBarWidth - (160 - 2 * frameWidth),
                 pictureHeight + horizontalBarHeight -
                     (28 - 2 * frameHeight - captionHeight - menuHeight),
                 0,
                 0,
                 {setRange(SB_HORZ, pictureWidth + verticalBarWidth - (160 - 2 * frameWidth)),
                  setRange(SB_VERT, pictureHeight + horizontalBarHeight -
                                        (28 - 2 * frameHeight - captionHeight - menuHeight)),
                  invalidateAllWithErase}}),
    [](const auto& param) { return std::string(param.param.name); });

// A limit of -25 must act as 0: the bar standing at 40 is pulled back to 0 and its range becomes 0
// to 0.
TEST_F(ScrollingTest, NegativeLimitIsTakenAsZero) {
  standin::setScrollBar(window, SB_VERT, {0, 100, 40});
  setScrollLimit(window, SB_VERT, -25);
  EXPECT_EQ(standin::callsNamed("SetScrollPos"), Calls{setPosition(SB_VERT, 0, 0)});
  EXPECT_EQ(standin::callsNamed("SetScrollRange"), Calls{setRange(SB_VERT, 0)});
}

// One scroll command on one bar. askedPosition is what the code passes to SetScrollPos,
// positionAfter where the bar then stands. They differ when the step leaves the range: from 4 a
// line left asks for -6 and the bar ends at 0.
struct CommandCase {
  const char* name;
  int bar;
  standin::ScrollBar before;
  WORD code;
  // Counts only with SB_THUMBPOSITION. The SB_THUMBTRACK case passes 150 too and must leave the
  // bar at 10.
  WORD thumbPosition;
  std::optional<int> askedPosition;  // none: nothing changes, nothing repaints
  int positionAfter;
};

class ScrollCommands : public ScrollingTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ScrollCommands, MoveThePictureByTheTabledStep) {
  const CommandCase& c = GetParam();
  standin::setScrollBar(window, c.bar, c.before);
  // SB_HORZ is 0 and SB_VERT is 1, so this gives the other bar. Its position of 33 must survive
  // the command.
  const int otherBar = 1 - c.bar;
  standin::setScrollBar(window, otherBar, {0, 100, 33});

  applyScrollCommand(window, c.bar, c.code, c.thumbPosition);

  // The range and position are read first whatever the code, even for a code that then changes
  // nothing.
  Calls expectedNames = {"GetScrollRange", "GetScrollPos"};
  if (c.askedPosition) {
    expectedNames.insert(expectedNames.end(), {"SetScrollPos", "InvalidateRect"});
    // The position is expected as asked, not limited to the range: the limiting is left to
    // SetScrollPos.
    EXPECT_EQ(standin::callsNamed("SetScrollPos"), Calls{setPosition(c.bar, *c.askedPosition, 1)});
    EXPECT_EQ(standin::callsNamed("InvalidateRect"), Calls{invalidateAllWithErase});
  }
  EXPECT_EQ(namesOf(standin::calls()), expectedNames);
  EXPECT_EQ(standin::callsNamed("GetScrollPos"),
            Calls{"GetScrollPos(" + windowText + ", " + std::to_string(c.bar) + ")"});
  EXPECT_EQ(standin::scrollBar(window, c.bar).position, c.positionAfter);
  EXPECT_EQ(standin::scrollBar(window, otherBar).position, 33);
}

// A line is 10 and a page 100, whatever the range: a page right from 10 asks for 110 though the
// range ends at 67. The ranges that start at 5 show that SB_TOP goes to the range's minimum and
// not to a fixed 0. Nine is the first code after SB_ENDSCROLL, and 0xFFFF the largest a WORD
// holds.
INSTANTIATE_TEST_SUITE_P(
    Codes, ScrollCommands,
    ::testing::Values(
        CommandCase{"LineLeft", SB_HORZ, {0, 67, 30}, SB_LINELEFT, 0, 20, 20},
        CommandCase{"LineLeftPastTheStart", SB_HORZ, {0, 67, 4}, SB_LINELEFT, 0, -6, 0},
        CommandCase{"LineRightPastTheEnd", SB_HORZ, {0, 67, 67}, SB_LINERIGHT, 0, 77, 67},
        CommandCase{"LineDown", SB_VERT, {0, 45, 10}, SB_LINEDOWN, 0, 20, 20},
        CommandCase{"PageUp", SB_VERT, {0, 300, 150}, SB_PAGEUP, 0, 50, 50},
        CommandCase{"PageUpPastTheStart", SB_VERT, {0, 300, 50}, SB_PAGEUP, 0, -50, 0},
        CommandCase{"PageDown", SB_VERT, {0, 300, 10}, SB_PAGEDOWN, 0, 110, 110},
        CommandCase{"PageRightPastTheEnd", SB_HORZ, {0, 67, 10}, SB_PAGERIGHT, 0, 110, 67},
        CommandCase{"ThumbPosition", SB_HORZ, {0, 221, 10}, SB_THUMBPOSITION, 150, 150, 150},
        CommandCase{"TopIsTheRangeMinimum", SB_VERT, {5, 45, 30}, SB_TOP, 0, 5, 5},
        CommandCase{"BottomIsTheRangeMaximum", SB_VERT, {5, 45, 30}, SB_BOTTOM, 0, 45, 45},
        CommandCase{"LeftIsTheRangeMinimum", SB_HORZ, {0, 67, 30}, SB_LEFT, 0, 0, 0},
        CommandCase{"RightIsTheRangeMaximum", SB_HORZ, {0, 67, 30}, SB_RIGHT, 0, 67, 67},
        CommandCase{
            "ThumbTrackDoesNothing", SB_HORZ, {0, 221, 10}, SB_THUMBTRACK, 150, std::nullopt, 10},
        CommandCase{
            "EndScrollDoesNothing", SB_VERT, {0, 45, 10}, SB_ENDSCROLL, 0, std::nullopt, 10},
        CommandCase{"CodeNineDoesNothing", SB_VERT, {0, 45, 10}, 9, 0, std::nullopt, 10},
        CommandCase{"LargestCodeDoesNothing", SB_HORZ, {0, 67, 10}, 0xFFFF, 0, std::nullopt, 10}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tamrivo
