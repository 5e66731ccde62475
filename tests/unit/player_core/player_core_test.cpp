// The player's core: the clock and the canvas that both front ends drive.
#include "player_core/player_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_animation.h"

namespace tamrivo {
namespace {

using testing::f0;
using testing::f1;
using testing::f2;
using testing::f3;
using testing::fillOf;
using testing::FramePlan;
using testing::TestAnimation;

// An advance in words, so that a sequence that differs shows where.
std::string describe(const FrameAdvance& step) {
  // The wait closes every text, while the other parts appear only if they happened, so a step that
  // neither loops nor draws reads "wait 465".
  std::string text = step.loopStarted ? "loop " : "";
  if (step.drew) {
    const Rect& r = step.changed;
    text += "drew {" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
            std::to_string(r.right) + ", " + std::to_string(r.bottom) + "} ";
  }
  return text + "wait " + std::to_string(step.waitMilliseconds);
}

std::uint8_t canvasPixel(const IndexedBitmap& canvas, std::int32_t x, std::int32_t y) {
  return canvas.pixels[(canvas.height - 1 - y) * canvas.stride + x];
}

// A fresh core over a test's frames, with a canvas of the screen's size.
class PlayerCoreTest : public ::testing::Test {
 protected:
  // Call this before the first advance, and keep the TestAnimation alive for as long as the core
  // is advanced. The new canvas is all zeros, which the painting test reads as never drawn.
  void use(const TestAnimation& test) {
    core.animation = test.animation;  // the frames stay the TestAnimation's
    createBitmap(core.canvas, testing::testScreenWidth, testing::testScreenHeight);
  }
  // The test's local TestAnimation is already gone here, so only the canvas may be touched, not
  // the core's frames.
  void TearDown() override { releaseBitmap(core.canvas); }

  PlayerCore core;
};

// The two lists run in parallel and need equal lengths, because the results are compared as whole
// vectors.
struct AdvanceCase {
  const char* name;
  std::vector<FramePlan> frames;
  std::vector<std::uint32_t> elapsed;  // given to each advance in turn
  std::vector<std::string> expected;   // what each advance did
  std::int32_t finalIndex;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Advances : public PlayerCoreTest, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(Advances, DoWhatTheClockAndTheFramesSay) {
  const AdvanceCase& c = GetParam();
  TestAnimation test(c.frames);
  use(test);
  std::vector<std::string> done;
  // One core takes all the advances, so each starts from the frame and remaining time that the one
  // before left.
  for (const std::uint32_t elapsed : c.elapsed) done.push_back(describe(advance(core, elapsed)));
  EXPECT_EQ(done, c.expected);
  EXPECT_EQ(core.currentFrameIndex, c.finalIndex);
}

// Delays are hundredths of a second, so 7000 waits 70000 ms: 65535 elapsed leaves 4465, another
// 4000 leaves 465, and the last 465 brings the next frame. Surplus time is dropped: 1000 ms
// against a wait of 50 steps once, and the new frame still waits its full 70. A wait of 0 is a
// rest, reached with one frame, no frames or a frame without pixels. In FrameWithoutPixelsRests
// the index has already moved to 2, the frame that could not be drawn.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Advances,
    ::testing::Values(
        AdvanceCase{"EachFrameWaitsItsDelayAndTheLoopComesRound",
                    {{f0, 5}, {f1, 7}, {f2, 9}},
                    {0, 50, 70, 90},
                    {"loop drew {0, 0, 10, 10} wait 50", "drew {10, 5, 30, 25} wait 70",
                     "drew {20, 10, 40, 30} wait 90", "loop drew {0, 0, 10, 10} wait 50"},
                    0},
        AdvanceCase{"TimeShortOfTheFrameLeavesTheRestToWait",
                    {{f0, 7000}, {f1, 5}},
                    {0, 65535, 4000, 465},
                    {"loop drew {0, 0, 10, 10} wait 70000", "wait 4465", "wait 465",
                     "drew {10, 5, 30, 25} wait 50"},
                    1},
        AdvanceCase{"TimePastTheFrameStepsOneFrameOnly",
                    {{f0, 5}, {f1, 7}, {f2, 9}},
                    {0, 1000},
                    {"loop drew {0, 0, 10, 10} wait 50", "drew {10, 5, 30, 25} wait 70"},
                    1},
        AdvanceCase{"ZeroDelayShowsForOneTick",
                    {{f0, 0}, {f1, 0}},
                    {0, 10, 10},
                    {"loop drew {0, 0, 10, 10} wait 10", "drew {10, 5, 30, 25} wait 10",
                     "loop drew {0, 0, 10, 10} wait 10"},
                    0},
        AdvanceCase{
            "OneFrameIsDrawnAndRests", {{f1, 7}}, {0}, {"loop drew {10, 5, 30, 25} wait 0"}, 0},
        // As the player's window steps on any timer message.
        AdvanceCase{"AnAdvanceAfterARestStepsAgain",
                    {{f1, 7}},
                    {0, 0},
                    {"loop drew {10, 5, 30, 25} wait 0", "loop drew {10, 5, 30, 25} wait 0"},
                    0},
        AdvanceCase{"NoFramesStartsTheLoopAndRests", {}, {0}, {"loop wait 0"}, 0},
        AdvanceCase{"FrameWithoutPixelsRests",
                    {{f0, 5}, {f1, 7}, {f2, 9, false}, {f3, 4}},
                    {0, 50, 70},
                    {"loop drew {0, 0, 10, 10} wait 50", "drew {10, 5, 30, 25} wait 70", "wait 0"},
                    2},
        AdvanceCase{"FrameZeroWithoutPixelsRestsAtOnce",
                    {{f0, 5, false}, {f1, 7}},
                    {0},
                    {"loop wait 0"},
                    0},
        AdvanceCase{"PartlyOffTheCanvasChangesTheClippedPart",
                    {{{30, 25, 50, 45}, 5}, {f1, 7}},
                    {0},
                    {"loop drew {30, 25, 40, 30} wait 50"},
                    0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PlayerCoreTest, TenFramesLoopWithEachFramesDelay) {
  std::vector<FramePlan> plans;
  // Each frame has its own place and delay, so a wrong frame shows in both: frame 4 lies at {4, 4,
  // 14, 14} and waits 10 * (3 * 4 + 2) = 140 ms.
  for (int i = 0; i < 10; ++i) plans.push_back({{i, i, i + 10, i + 10}, 3 * i + 2});
  TestAnimation test(plans);
  use(test);
  std::uint32_t waited = 0;
  // Steps 0 to 20 make two full rounds and the start of a third, so the loop start is seen three
  // times.
  for (int step = 0; step <= 20; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // The first advance gets 0 and the later ones exactly the wait last returned, so every call is
    // due to show a new frame.
    const FrameAdvance done = advance(core, waited);
    const int index = step % 10;
    ASSERT_EQ(core.currentFrameIndex, index);
    EXPECT_EQ(done.loopStarted, index == 0);
    EXPECT_TRUE(done.drew);
    EXPECT_EQ(done.changed, plans[static_cast<std::size_t>(index)].place);
    EXPECT_EQ(done.waitMilliseconds, 10u * static_cast<std::uint32_t>(3 * index + 2));
    // This is the frame's top-left pixel, which lower-numbered frames also cover, so its fill
    // proves that the newest frame lies on top.
    EXPECT_EQ(canvasPixel(core.canvas, index, index), fillOf(static_cast<std::size_t>(index)));
    waited = done.waitMilliseconds;
  }
}

TEST_F(PlayerCoreTest, EachStepPaintsItsFrameOverWhatEarlierFramesLeft) {
  // Fills follow the position in this list: f3 is the third entry and is painted with fillOf(2).
  TestAnimation test({{f0, 5}, {f1, 5}, {f3, 5}});
  use(test);
  struct Probe {
    std::int32_t x;
    std::int32_t y;
    std::uint8_t afterEachStep[3];  // 0: never drawn there
  };
  const Probe probes[] = {
      {2, 2, {fillOf(0), fillOf(0), fillOf(0)}},  // frame 0 only
      {12, 7, {0, fillOf(1), fillOf(2)}},         // frames 1 and 2
      {7, 7, {fillOf(0), fillOf(0), fillOf(2)}},  // frames 0 and 2
      {29, 24, {0, fillOf(1), fillOf(1)}},        // frame 1's last pixel
      {30, 25, {0, 0, 0}},                        // just outside frame 1
  };
  for (int step = 0; step < 3; ++step) {
    // The first advance must draw only frame 0 although 50 ms are given; after that, 50 ms is
    // exactly each frame's delay of 5.
    advance(core, 50);
    for (const Probe& p : probes) {
      EXPECT_EQ(canvasPixel(core.canvas, p.x, p.y), p.afterEachStep[step])
          << "(" << p.x << ", " << p.y << ") after step " << step;
    }
  }
}

}  // namespace
}  // namespace tamrivo
