/*
 * Checks which Windows calls the frame stepper makes, in which order and with which arguments, and
 * what it leaves in its state and on the canvas. The tests build an Animation in memory, take a
 * first step, then fire pending timers through standin, which logs each call as text. That log is
 * compared with strings composed by small helpers such as arm and invalidate. The log and the
 * timers are state shared by the whole process, so the fixture resets them before each test.
 * Expected timer ids therefore count from 1 in every test.
 */
#include "window/frame_stepper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamrivo {
namespace {

using Calls = std::vector<std::string>;

// One number in three forms: the handle itself, the hexadecimal text logged where it is passed as
// a window, and the decimal text (23056) logged where it travels as the timer's user data.
const HWND window = reinterpret_cast<HWND>(std::uintptr_t{0x5a10});
const std::string windowText = "0x5a10";
const std::string windowAsUserData = std::to_string(0x5a10);

// f2 ends exactly at the corner (40, 30), so a smaller canvas would clip it and change the
// expected rectangles.
constexpr std::int32_t canvasWidth = 40;
constexpr std::int32_t canvasHeight = 30;

// Right and bottom are exclusive, so {10, 5, 30, 25} gives a frame of 20 by 20. The delay is in
// hundredths of a second: 5 is expected to arm a 50 ms timer.
struct FramePlan {
  Rect place;  // on the logical screen
  std::int32_t delay;
  bool hasPixels = true;
};

// Frames 0, 1 and 2 get 10, 20 and 30, so a drawn pixel differs from the 0 of an untouched canvas.
// The value wraps past 255 from frame 25 on (260 becomes 4); the animations here have ten frames
// at most.
std::uint8_t fillOf(std::size_t frameIndex) {
  return static_cast<std::uint8_t>(10 * (frameIndex + 1));
}

// An Animation over frames built in the test; frame i is filled with fillOf(i).
class TestAnimation {
 public:
  // Builds the frames first and fills in the Animation last, because animation.frames points into
  // slots_, whose storage can move while the vector still grows.
  explicit TestAnimation(const std::vector<FramePlan>& plans) {
    for (std::size_t i = 0; i < plans.size(); ++i) {
      const FramePlan& plan = plans[i];
      auto frame = std::make_unique<AnimationFrame>();
      frame->left = plan.place.left;
      frame->top = plan.place.top;
      frame->width = plan.place.right - plan.place.left;
      frame->height = plan.place.bottom - plan.place.top;
      frame->delay = plan.delay;
      if (plan.hasPixels) {
        createBitmap(frame->bitmap, frame->width, frame->height);
        // Fills by stride, not width, so any padding at the end of a row gets the value too.
        for (std::int32_t b = 0; b < frame->bitmap.stride * frame->height; ++b) {
          frame->bitmap.pixels[b] = fillOf(i);
        }
      } else {
        // The frame keeps its place and size but gets no pixel storage, the state that must stop
        // the animation.
        initBitmapHeader(frame->bitmap, frame->width, frame->height);
      }
      slots_.push_back(frame.get());
      frames_.push_back(std::move(frame));
    }
    animation.screenWidth = canvasWidth;
    animation.screenHeight = canvasHeight;
    // data() of an empty vector need not be null, so the case without frames sets null explicitly.
    animation.frames = slots_.empty() ? nullptr : slots_.data();
    animation.frameCount = static_cast<std::int32_t>(slots_.size());
    animation.frameCapacity = animation.frameCount;
  }
  ~TestAnimation() {
    // Runs for frames without pixels too, so releaseBitmap has to accept a bitmap that only had
    // its header set.
    for (auto& frame : frames_) releaseBitmap(frame->bitmap);
  }
  // A copy would point into the slots of the original and release the same bitmaps a second time.
  TestAnimation(const TestAnimation&) = delete;
  TestAnimation& operator=(const TestAnimation&) = delete;

  Animation animation{};

 private:
  // Owns the frames; slots_ borrows their addresses, which stay valid when this vector grows
  // because each frame is a separate allocation.
  std::vector<std::unique_ptr<AnimationFrame>> frames_;
  std::vector<AnimationFrame*> slots_;
};

// The callback's address is known only at run time, so the expected text is made from the address
// itself. The longest result, 0x and 16 digits, fits the buffer.
std::string callbackText() {
  char text[32];
  std::snprintf(text, sizeof text, "0x%jx",
                static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(&frameTimerCallback)));
  return text;
}

// The expected calls, in the stand-in's words.
const std::string waveStarted = "startWaveSound";
// Bar 1 is the vertical one and bar 0 the horizontal one, so the vertical position must be read
// first.
Calls scrollReads() {
  return {"GetScrollPos(" + windowText + ", 1)", "GetScrollPos(" + windowText + ", 0)"};
}
// The final 0 is the erase flag: the background is not erased before repainting, as the frame is
// already on the canvas.
std::string invalidate(Rect r) {
  return "InvalidateRect(" + windowText + ", {" + std::to_string(r.left) + ", " +
         std::to_string(r.top) + ", " + std::to_string(r.right) + ", " + std::to_string(r.bottom) +
         "}, 0)";
}
// 10 is the timer's resolution and the last 0 makes it fire once, which is why each later wait has
// to be armed anew. The window rides along as user data for frameTimerCallback.
std::string arm(unsigned milliseconds) {
  return "timeSetEvent(" + std::to_string(milliseconds) + ", 10, " + callbackText() + ", " +
         windowAsUserData + ", 0)";
}
std::string kill(unsigned id) { return "timeKillEvent(" + std::to_string(id) + ")"; }
// 275 is WM_TIMER, with the timer's id as its first parameter.
std::string posted(unsigned id) {
  return "PostMessageA(" + windowText + ", 275, " + std::to_string(id) + ", 0)";
}
// A frame drawn at r (already shifted by any scroll) and the timer armed after it.
Calls drawnThenArmed(Rect r, std::optional<unsigned> milliseconds) {
  Calls calls = scrollReads();
  calls.push_back(invalidate(r));
  // An empty optional means that no timer call is expected at all, which is different from a wait
  // of 0 ms.
  if (milliseconds) calls.push_back(arm(*milliseconds));
  return calls;
}
// Joins pieces of a log in order, so a case can be written step by step. The left side is taken by
// value and extended, leaving the caller's list unchanged.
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
    // rfind with position 0 matches only at the start, so this is a prefix test. Replacing the
    // whole text means the tests check when the sound starts, not the arguments it is played with.
    steps.push_back(calls[i].rfind("PlaySoundW(", 0) == 0 ? waveStarted : calls[i]);
  }
  return steps;
}

// Gives each test a fresh stepper, an empty log and a new canvas.
// EachStepPaintsItsFrameOverWhatEarlierFramesLeft also relies on the new canvas being all 0.
class FrameStepperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset();
    std::snprintf(sounds.waveTempPath, sizeof sounds.waveTempPath, "%s", "/tmp/tamrivo.wav");
    createBitmap(canvas, canvasWidth, canvasHeight);
  }
  void TearDown() override { releaseBitmap(canvas); }

  // The first step, as on WM_CREATE, then up to `timerSteps` timers fired,
  // each answered as the window procedure answers WM_TIMER. Stops early when
  // no timer is pending: the animation rests.
  void run(const Animation& animation, int timerSteps) {
    stepFrame(stepper, animation, canvas, sounds, window);
    // The count is tested before firing, so no timer fires beyond the limit. With timerSteps 0 the
    // timer armed by the first step stays pending and can be counted.
    for (int i = 0; i < timerSteps && standin::firePendingTimer(); ++i) {
      frameTimerExpired(stepper, animation, canvas, sounds, window);
    }
  }

  FrameStepper stepper;
  IndexedBitmap canvas{};
  SoundTempPaths sounds;
};

// f0 and f1 touch at x = 10 without overlapping, f1 and f2 overlap, and f3 covers parts of both f0
// and f1.
constexpr Rect f0{0, 0, 10, 10};
constexpr Rect f1{10, 5, 30, 25};
constexpr Rect f2{20, 10, 40, 30};
constexpr Rect f3{5, 5, 15, 15};

// One animation with its surroundings and the complete log expected from the first step on.
// timerSteps is an upper limit: a case whose animation rests earlier uses fewer.
struct SequenceCase {
  const char* name;
  std::vector<FramePlan> frames;
  int timerSteps;
  int horizontalScroll;
  int verticalScroll;
  bool timerRefused;
  Calls expected;
  std::int32_t finalIndex;
  int pendingTimers;
};

class SteppingSequence : public FrameStepperTest,
                         public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(SteppingSequence, MakesTheseCallsInThisOrder) {
  const SequenceCase& c = GetParam();
  TestAnimation test(c.frames);
  // Scroll positions and the refusal must be in place before run, because the very first step
  // already reads the bars and arms a timer.
  standin::setScrollBar(window, SB_HORZ, {0, 100, c.horizontalScroll});
  standin::setScrollBar(window, SB_VERT, {0, 100, c.verticalScroll});
  if (c.timerRefused) standin::failCall("timeSetEvent");

  run(test.animation, c.timerSteps);

  EXPECT_EQ(recordedSteps(), c.expected);
  EXPECT_EQ(stepper.currentFrameIndex, c.finalIndex);
  EXPECT_EQ(standin::pendingTimerCount(), c.pendingTimers);
  // frameTimerId must be 0 exactly when nothing is pending, so an id left over from a killed or
  // refused timer fails here.
  EXPECT_EQ(stepper.frameTimerId != 0, c.pendingTimers == 1);
}

// Each timer step starts with posted(n), kill(n): firing posts the message, then the stepper kills
// that timer before anything else. When a wrap follows, the wave comes next, ahead of drawing. A
// scroll of 7 and 3 moves f1 from {10, 5, 30, 25} to {3, 2, 23, 22}. A delay of 7000 is 70000 ms,
// waited for as 65535 and then 4465; the second piece neither reads the scroll bars nor
// invalidates, since no new frame is drawn.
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

// Rows are stored bottom-up: with a height of 30, y = 0 reads row 29. The point must lie on the
// canvas, as nothing checks it.
std::uint8_t canvasPixel(const IndexedBitmap& canvas, std::int32_t x, std::int32_t y) {
  return canvas.pixels[(canvas.height - 1 - y) * canvas.stride + x];
}

TEST_F(FrameStepperTest, TenFramesLoopWithEachFramesDelayAndTheWaveAtEveryWrap) {
  std::vector<FramePlan> plans;
  // Frame i sits at (i, i) and waits 30 * i + 20 ms, so each index has its own rectangle and wait.
  // The last frame ends at (19, 19), inside the canvas, so no rectangle is clipped.
  for (int i = 0; i < 10; ++i) plans.push_back({{i, i, i + 10, i + 10}, 3 * i + 2});
  TestAnimation test(plans);

  for (int step = 0; step <= 20; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    if (step > 0) {
      ASSERT_TRUE(standin::firePendingTimer());
    }
    // Taken after the timer fired, so the posted message stays out of the slice and the kill is
    // its first entry.
    const std::size_t stepStart = standin::calls().size();
    stepFrame(stepper, test.animation, canvas, sounds, window);
    const int index = step % 10;
    ASSERT_EQ(stepper.currentFrameIndex, index);
    const Calls wave = index == 0 ? Calls{waveStarted} : Calls{};
    // Step 0 arms timer 1, so step n finds timer n to kill.
    const Calls killed = step == 0 ? Calls{} : Calls{kill(static_cast<unsigned>(step))};
    EXPECT_EQ(recordedSteps(stepStart),
              killed + wave + drawnThenArmed(plans[index].place, 10 * (3 * index + 2)));
    // This is the frame's top left pixel. For indexes above 0 the previous frame covered it too,
    // so the new frame must have painted over it.
    EXPECT_EQ(canvasPixel(canvas, index, index), fillOf(index));
    EXPECT_EQ(standin::pendingTimerCount(), 1);
  }
}

TEST_F(FrameStepperTest, EachStepPaintsItsFrameOverWhatEarlierFramesLeft) {
  // The third frame is f3, not f2, but it is filled with fillOf(2) because the fill follows the
  // index.
  TestAnimation test({{f0, 5}, {f1, 5}, {f3, 5}});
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
    if (step > 0) {
      ASSERT_TRUE(standin::firePendingTimer());
    }
    stepFrame(stepper, test.animation, canvas, sounds, window);
    for (const Probe& p : probes) {
      EXPECT_EQ(canvasPixel(canvas, p.x, p.y), p.afterEachStep[step])
          << "(" << p.x << ", " << p.y << ") after step " << step;
    }
  }
}

// The waits that timeSetEvent was asked for, in order.
std::vector<unsigned long> armedWaits() {
  const std::string call = "timeSetEvent(";
  std::vector<unsigned long> waits;
  for (const std::string& text : standin::calls()) {
    // stoul stops at the comma after the first argument, so only the wait is read.
    if (text.rfind(call, 0) == 0) waits.push_back(std::stoul(text.substr(call.size())));
  }
  return waits;
}

// A delay of 65535 is 655350 ms, ten times the longest single wait. The test fixes the sum and the
// upper limit of each piece, but not how the time is divided.
TEST_F(FrameStepperTest, LongestDelayWaitsItsWholeTimeBeforeTheNextFrame) {
  TestAnimation test({{f0, 65535}, {f1, 5}});
  stepFrame(stepper, test.animation, canvas, sounds, window);
  while (stepper.currentFrameIndex == 0) {
    ASSERT_TRUE(standin::firePendingTimer()) << "the animation stopped";
    frameTimerExpired(stepper, test.animation, canvas, sounds, window);
  }
  std::vector<unsigned long> waits = armedWaits();
  ASSERT_FALSE(waits.empty());
  // The loop ends once frame 1 is shown, and that step has armed its own timer; it is removed so
  // that only frame 0's waits are added up.
  EXPECT_EQ(waits.back(), 50u);  // frame 1's own wait
  waits.pop_back();
  unsigned long long waited = 0;
  for (const unsigned long wait : waits) {
    EXPECT_LE(wait, 65535u);
    waited += wait;
  }
  EXPECT_EQ(waited, 655350u);
}

// The old timer is killed before the new one is requested, so a refusal leaves none pending and
// the id at 0. A wait of 0 reaches timeSetEvent unchanged here; the 10 ms minimum seen in the
// sequences is not applied by armFrameTimer.
TEST_F(FrameStepperTest, ArmingCancelsThePendingTimerAndPassesTheDelayAsItIs) {
  EXPECT_EQ(armFrameTimer(stepper, 120, window), 1u);
  EXPECT_EQ(stepper.frameTimerId, 1u);
  EXPECT_EQ(armFrameTimer(stepper, 0, window), 0u);
  EXPECT_EQ(standin::calls(), (Calls{arm(120), kill(1), arm(0)}));
  EXPECT_EQ(stepper.frameTimerId, 0u);
  EXPECT_EQ(standin::pendingTimerCount(), 0);
}

// Cancelling clears the id, so the second cancel in a row finds nothing to kill and logs no call.
TEST_F(FrameStepperTest, CancellingWithoutATimerKillsNothing) {
  cancelFrameTimer(stepper);
  EXPECT_EQ(standin::calls(), Calls{});
  armFrameTimer(stepper, 30, window);
  cancelFrameTimer(stepper);
  cancelFrameTimer(stepper);
  EXPECT_EQ(standin::calls(), (Calls{arm(30), kill(1)}));
  EXPECT_EQ(stepper.frameTimerId, 0u);
}

// Multimedia timer callbacks run on a thread of their own, so the stepping is left to the window's
// thread. Only the id 42 and the window may show up in the message; 7, 8 and 9 are distinct so
// that a mixed-up argument would be noticed.
TEST_F(FrameStepperTest, TimerCallbackOnlyPostsTheTimerMessage) {
  frameTimerCallback(42, 7, reinterpret_cast<DWORD_PTR>(window), 8, 9);
  EXPECT_EQ(standin::calls(), Calls{posted(42)});
}

}  // namespace
}  // namespace tamrivo
