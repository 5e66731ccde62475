// The player's front end of stepping: its timer, the WAV at frame 0 and
// what it invalidates, in the calls it makes.
#include "window/frame_stepper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/test_animation.h"

namespace tamrivo {
namespace {

using Calls = std::vector<std::string>;
using testing::f0;
using testing::f1;
using testing::f2;
using testing::f3;
using testing::FramePlan;
using testing::TestAnimation;

const HWND window = reinterpret_cast<HWND>(std::uintptr_t{0x5a10});
const std::string windowText = "0x5a10";
// The timer carries the window as its user data, and the log writes that number in decimal: 0x5a10
// is 23056.
const std::string windowAsUserData = std::to_string(0x5a10);

// The callback's address is not fixed, so the text the log will hold for it has to be made at run
// time.
std::string callbackText() {
  char text[32];
  std::snprintf(text, sizeof text, "0x%jx",
                static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(&frameTimerCallback)));
  return text;
}

// The expected calls, in the stand-in's words.
const std::string waveStarted = "startWaveSound";
// SB_VERT is 1 and SB_HORZ is 0: stepping reads the vertical position first, and the order counts
// because whole logs are compared.
Calls scrollReads() {
  return {"GetScrollPos(" + windowText + ", 1)", "GetScrollPos(" + windowText + ", 0)"};
}
std::string invalidate(Rect r) {
  return "InvalidateRect(" + windowText + ", {" + std::to_string(r.left) + ", " +
         std::to_string(r.top) + ", " + std::to_string(r.right) + ", " + std::to_string(r.bottom) +
         "}, 0)";
}
// The 10 is the timer's resolution in milliseconds and the last 0 asks for a single shot, so every
// further step depends on a newly armed timer.
std::string arm(unsigned milliseconds) {
  return "timeSetEvent(" + std::to_string(milliseconds) + ", 10, " + callbackText() + ", " +
         windowAsUserData + ", 0)";
}
std::string kill(unsigned id) { return "timeKillEvent(" + std::to_string(id) + ")"; }
std::string posted(unsigned id) {
  return "PostMessageA(" + windowText + ", 275, " + std::to_string(id) + ", 0)";
}
// A frame drawn at r (already shifted by any scroll) and the timer armed after it.
Calls drawnThenArmed(Rect r, std::optional<unsigned> milliseconds) {
  Calls calls = scrollReads();
  calls.push_back(invalidate(r));
  // Left out for an animation of one frame, which has nothing to wait for.
  if (milliseconds) calls.push_back(arm(*milliseconds));
  return calls;
}
Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The log from call number `from` on, with the sound stand-in's PlaySoundW
// shown as the call that made it.
Calls recordedSteps(std::size_t from = 0) {
  Calls steps;
  const Calls& calls = standin::calls();
  for (std::size_t i = from; i < calls.size(); ++i) {
    // rfind from position 0 can match only at the start, so this is a prefix test. The path and
    // flags of the sound call are dropped here; these tests care just about when the wave starts.
    steps.push_back(calls[i].rfind("PlaySoundW(", 0) == 0 ? waveStarted : calls[i]);
  }
  return steps;
}

class FrameStepperTest : public ::testing::Test {
 protected:
  // The reset comes first, so that each test starts with an empty log and its first timer gets id
  // 1.
  void SetUp() override {
    standin::reset();
    std::snprintf(sounds.waveTempPath, sizeof sounds.waveTempPath, "%s", "/tmp/tamrivo.wav");
    createBitmap(core.canvas, testing::testScreenWidth, testing::testScreenHeight);
  }
  void TearDown() override { releaseBitmap(core.canvas); }

  void use(const TestAnimation& test) { core.animation = test.animation; }

  // The first step, as on WM_CREATE, then up to `timerSteps` timers fired,
  // each answered as the window procedure answers WM_TIMER. Stops early when
  // no timer is pending: the animation rests.
  void run(int timerSteps) {
    stepFrame(timer, core, sounds, window);
    // The limit is tested before a timer is fired, so the timer armed by the last step stays
    // pending for the checks. run(3) makes four steps unless the animation rests sooner; run(0)
    // makes just the first.
    for (int i = 0; i < timerSteps && standin::firePendingTimer(); ++i) {
      stepFrame(timer, core, sounds, window);
    }
  }

  FrameTimer timer;
  PlayerCore core;
  SoundTempPaths sounds;
};

struct SequenceCase {
  const char* name;
  std::vector<FramePlan> frames;
  int timerSteps;
  int horizontalScroll;
  int verticalScroll;
  bool timerRefused;
  Calls expected;
  // The frame the player stands at, drawn or not: a frame without pixels stops the animation after
  // the index has moved to it, so that case ends at 2 with frame 1 still the last one drawn.
  std::int32_t finalIndex;
  int pendingTimers;
};

class SteppingSequence : public FrameStepperTest,
                         public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(SteppingSequence, MakesTheseCallsInThisOrder) {
  const SequenceCase& c = GetParam();
  TestAnimation test(c.frames);
  use(test);
  standin::setScrollBar(window, SB_HORZ, {0, 100, c.horizontalScroll});
  standin::setScrollBar(window, SB_VERT, {0, 100, c.verticalScroll});
  // Set before the first step, which already arms a timer. The refused call is still logged, so
  // the expected list holds it although no timer is pending.
  if (c.timerRefused) standin::failCall("timeSetEvent");

  run(c.timerSteps);

  EXPECT_EQ(recordedSteps(), c.expected);
  EXPECT_EQ(core.currentFrameIndex, c.finalIndex);
  EXPECT_EQ(standin::pendingTimerCount(), c.pendingTimers);
  // The stored id must be zero when nothing is pending; a stale id would make the next arming kill
  // a timer that no longer exists.
  EXPECT_EQ(timer.frameTimerId != 0, c.pendingTimers == 1);
}

// Frame delays are in hundredths of a second, so 5 is armed as 50 ms. Timer ids count up from 1,
// and a fired timer is killed by its id before the next frame is drawn. A delay of 7000 is 70,000
// ms: 65,535 first, then the remaining 4,465, with no drawing between. In the scrolled case
// positions 7 and 3 move a frame at {10, 5, 30, 25} to {3, 2, 23, 22}.
INSTANTIATE_TEST_SUITE_P(
    Sequences, SteppingSequence,
    ::testing::Values(
        SequenceCase{"WrapStartsTheWaveBeforeFrameZero",
                     {{f0, 5}, {f1, 7}, {f2, 9}},
                     3,
                     0,
                     0,
                     false,
                     Calls{waveStarted} + drawnThenArmed(f0, 50) +             //
                         Calls{posted(1), kill(1)} + drawnThenArmed(f1, 70) +  //
                         Calls{posted(2), kill(2)} + drawnThenArmed(f2, 90) +  //
                         Calls{posted(3), kill(3), waveStarted} + drawnThenArmed(f0, 50),
                     0,
                     1},
        SequenceCase{"OneFrameIsDrawnOnceAndRests",
                     {{f1, 7}},
                     3,
                     0,
                     0,
                     false,
                     Calls{waveStarted} + drawnThenArmed(f1, std::nullopt),
                     0,
                     0},
        SequenceCase{"NoFramesStartsTheWaveAndRests", {}, 3, 0, 0, false, Calls{waveStarted}, 0, 0},
        SequenceCase{"FrameWithoutPixelsStopsTheAnimation",
                     {{f0, 5}, {f1, 7}, {f2, 9, false}, {f3, 4}},
                     5,
                     0,
                     0,
                     false,
                     Calls{waveStarted} + drawnThenArmed(f0, 50) +             //
                         Calls{posted(1), kill(1)} + drawnThenArmed(f1, 70) +  //
                         Calls{posted(2), kill(2)},
                     2,
                     0},
        SequenceCase{"FrameZeroWithoutPixelsStopsRightAfterTheWave",
                     {{f0, 5, false}, {f1, 7}},
                     3,
                     0,
                     0,
                     false,
                     Calls{waveStarted},
                     0,
                     0},
        // The timer service refuses 0 ms: such a frame waits one 10 ms tick.
        SequenceCase{"ZeroDelayWaitsTenMilliseconds",
                     {{f0, 0}, {f1, 0}},
                     2,
                     0,
                     0,
                     false,
                     Calls{waveStarted} + drawnThenArmed(f0, 10) +             //
                         Calls{posted(1), kill(1)} + drawnThenArmed(f1, 10) +  //
                         Calls{posted(2), kill(2), waveStarted} + drawnThenArmed(f0, 10),
                     0,
                     1},
        // The timer service refuses waits over 65,535 ms under Wine: a
        // longer delay is waited for in pieces, and the animation goes on.
        SequenceCase{"DelayPastTheTimersLimitIsWaitedForInPieces",
                     {{f0, 7000}, {f1, 5}},
                     2,
                     0,
                     0,
                     false,
                     Calls{waveStarted} + drawnThenArmed(f0, 65535) +     //
                         Calls{posted(1), kill(1), arm(70000 - 65535)} +  //
                         Calls{posted(2), kill(2)} + drawnThenArmed(f1, 50),
                     1,
                     1},
        SequenceCase{"PartlyOffTheCanvasInvalidatesTheClippedPart",
                     {{{30, 25, 50, 45}, 5}, {f1, 7}},
                     0,
                     0,
                     0,
                     false,
                     Calls{waveStarted} + drawnThenArmed({30, 25, 40, 30}, 50),
                     0,
                     1},
        SequenceCase{"ScrolledWindowInvalidatesWhereTheFrameShows",
                     {{f1, 5}, {f2, 7}},
                     1,
                     7,
                     3,
                     false,
                     Calls{waveStarted} + drawnThenArmed({3, 2, 23, 22}, 50) +  //
                         Calls{posted(1), kill(1)} + drawnThenArmed({13, 7, 33, 27}, 70),
                     1,
                     1},
        SequenceCase{"RefusedTimerRests",
                     {{f0, 5}, {f1, 7}},
                     3,
                     0,
                     0,
                     true,
                     Calls{waveStarted} + drawnThenArmed(f0, 50),
                     0,
                     0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FrameStepperTest, TenFramesLoopWithEachFramesDelayAndTheWaveAtEveryWrap) {
  std::vector<FramePlan> plans;
  // Frame i has its own place and a delay of 3i + 2 hundredths, so a value taken from a
  // neighbouring frame shows up: frame 4 sits at (4, 4) and waits 140 ms.
  for (int i = 0; i < 10; ++i) plans.push_back({{i, i, i + 10, i + 10}, 3 * i + 2});
  TestAnimation test(plans);
  use(test);

  for (int step = 0; step <= 20; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    if (step > 0) {
      ASSERT_TRUE(standin::firePendingTimer());
    }
    // Marked after the timer has fired, which leaves its posted WM_TIMER message out of this
    // step's calls.
    const std::size_t stepStart = standin::calls().size();
    stepFrame(timer, core, sounds, window);
    const int index = step % 10;
    ASSERT_EQ(core.currentFrameIndex, index);
    const Calls wave = index == 0 ? Calls{waveStarted} : Calls{};
    // Step n arms timer n + 1, so step n kills timer n; step 0 finds none to kill.
    const Calls killed = step == 0 ? Calls{} : Calls{kill(static_cast<unsigned>(step))};
    EXPECT_EQ(recordedSteps(stepStart),
              killed + wave + drawnThenArmed(plans[index].place, 10 * (3 * index + 2)));
    EXPECT_EQ(standin::pendingTimerCount(), 1);
  }
}

// 65535 is the largest delay a GIF's 16-bit field can hold: 655,350 ms, or ten full waits of
// 65,535 ms. The test fixes the sum and the limit for each wait, not how the time is divided.
TEST_F(FrameStepperTest, LongestDelayWaitsItsWholeTimeBeforeTheNextFrame) {
  TestAnimation test({{f0, 65535}, {f1, 5}});
  use(test);
  stepFrame(timer, core, sounds, window);
  while (core.currentFrameIndex == 0) {
    ASSERT_TRUE(standin::firePendingTimer()) << "the animation stopped";
    stepFrame(timer, core, sounds, window);
  }
  std::vector<UINT> waits = standin::requestedTimerDelays();
  ASSERT_FALSE(waits.empty());
  EXPECT_EQ(waits.back(), 50u);  // frame 1's own wait
  waits.pop_back();
  unsigned long long waited = 0;
  for (const UINT wait : waits) {
    EXPECT_LE(wait, 65535u);
    waited += wait;
  }
  EXPECT_EQ(waited, 655350u);
  EXPECT_EQ(standin::callsNamed("InvalidateRect").size(), 2u) << "the pieces draw nothing";
}

// Arming kills the old timer first, so at most one is pending. The 0 goes through unchanged and is
// refused, which must clear the stored id; the 10 ms minimum is therefore the work of the stepping
// code and not of armFrameTimer.
TEST_F(FrameStepperTest, ArmingCancelsThePendingTimerAndPassesTheDelayAsItIs) {
  EXPECT_EQ(armFrameTimer(timer, 120, window), 1u);
  EXPECT_EQ(timer.frameTimerId, 1u);
  EXPECT_EQ(armFrameTimer(timer, 0, window), 0u);
  EXPECT_EQ(standin::calls(), (Calls{arm(120), kill(1), arm(0)}));
  EXPECT_EQ(timer.frameTimerId, 0u);
  EXPECT_EQ(standin::pendingTimerCount(), 0);
}

// The second cancel in a row adds no call because the first one cleared the id.
TEST_F(FrameStepperTest, CancellingWithoutATimerKillsNothing) {
  cancelFrameTimer(timer);
  EXPECT_EQ(standin::calls(), Calls{});
  armFrameTimer(timer, 30, window);
  cancelFrameTimer(timer);
  cancelFrameTimer(timer);
  EXPECT_EQ(standin::calls(), (Calls{arm(30), kill(1)}));
  EXPECT_EQ(timer.frameTimerId, 0u);
}

// Windows runs multimedia timer callbacks on a thread of their own. Posting WM_TIMER leaves the
// step to the window's thread, so the callback must not touch the player itself. Of its arguments
// only the id, 42, and the window in the user data reach the message.
TEST_F(FrameStepperTest, TimerCallbackOnlyPostsTheTimerMessage) {
  frameTimerCallback(42, 7, reinterpret_cast<DWORD_PTR>(window), 8, 9);
  EXPECT_EQ(standin::calls(), Calls{posted(42)});
}

}  // namespace
}  // namespace tamrivo
