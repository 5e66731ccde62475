#pragma once
#include <cstdint>

namespace tamrivo {

struct FrameStep {
  std::int32_t index = 0;
  bool wrapped = false;  // back at the first frame, where the loop's sound starts again
};

// The frame after `current` in a loop of `frameCount` frames; -1 is before the first.
FrameStep nextFrame(std::int32_t current, std::int32_t frameCount);

// How long the player shows a frame of `delayHundredths` (as a GIF writes
// it, 0 to 65535), in milliseconds. The timer service refuses 0 ms, so a
// delay of 0 waits one 10 ms tick, as a delay of 1 does.
std::uint32_t frameShowMilliseconds(std::int32_t delayHundredths);

// The longest wait the player asks of the timer service at once: Wine refuses
// more, Windows takes more. Longer waits are counted down in such pieces.
inline constexpr std::uint32_t longestTimerWait = 65535;

// The piece of `remainingMilliseconds` that the next timer waits for.
std::uint32_t nextTimerWait(std::uint32_t remainingMilliseconds);

}  // namespace tamrivo
