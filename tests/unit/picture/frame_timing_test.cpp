/*
 * Pins the conversion of frame delays to milliseconds and the cutting of long times into timer
 * waits of at most 65535.
 */
#include <gtest/gtest.h>

#include "picture/frame_sequence.h"

namespace tamrivo {
namespace {

TEST(FrameTiming, DelaysShowForTheirHundredthsWithZeroWaitingOneTick) {
  const struct {
    std::int32_t delay;
    std::uint32_t milliseconds;
  } cases[] = {{0, 10}, {1, 10}, {2, 20}, {7000, 70000}, {65535, 655350}};
  for (const auto& c : cases) {
    EXPECT_EQ(frameShowMilliseconds(c.delay), c.milliseconds) << "delay " << c.delay;
  }
}

// The longest show time in the table above, 655350, comes to exactly ten waits of 65535.
TEST(FrameTiming, TimerWaitsStopAtTheLongestTheServiceTakes) {
  const struct {
    std::uint32_t remaining;
    std::uint32_t piece;
  } cases[] = {{10, 10}, {65535, 65535}, {65536, 65535}, {655350, 65535}};
  for (const auto& c : cases) {
    EXPECT_EQ(nextTimerWait(c.remaining), c.piece) << "remaining " << c.remaining;
  }
}

}  // namespace
}  // namespace tamrivo
