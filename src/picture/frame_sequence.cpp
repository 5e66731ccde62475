/*
 * Steps through a looping animation and times it: nextFrame picks the frame, frameShowMilliseconds
 * turns its delay into milliseconds, and nextTimerWait limits how much of that one timer covers.
 */
#include "picture/frame_sequence.h"

namespace tamrivo {

namespace {

constexpr std::uint32_t tickMilliseconds = 10;

}  // namespace

FrameStep nextFrame(std::int32_t current, std::int32_t frameCount) {
  // With 4 frames, 2 gives 3 and 3 gives 0; a single-frame loop wraps on every step.
  const std::int32_t next = current + 1 >= frameCount ? 0 : current + 1;
  return FrameStep{next, next == 0};
}

std::uint32_t frameShowMilliseconds(std::int32_t delayHundredths) {
  const auto hundredths = static_cast<std::uint32_t>(delayHundredths);
  return hundredths == 0 ? tickMilliseconds : hundredths * tickMilliseconds;
}

std::uint32_t nextTimerWait(std::uint32_t remainingMilliseconds) {
  // 70000 ms left gives 65535; the 4465 still left after that is returned whole.
  return remainingMilliseconds < longestTimerWait ? remainingMilliseconds : longestTimerWait;
}

}  // namespace tamrivo
