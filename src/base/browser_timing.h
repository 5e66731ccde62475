#pragma once
// How browsers time a frame, the same in GIF, WebP and APNG: Chromium and
// Firefox show a frame that asks for 10 ms or less for 100 ms, so that the
// many animations written with a delay of 0 do not race.
#include <cstdint>

namespace tamrivo {

inline constexpr std::int64_t browserMilliseconds(std::int64_t milliseconds) {
  return milliseconds <= 10 ? 100 : milliseconds;
}

// The same rule for a GIF's delay in hundredths of a second.
inline constexpr int browserDelay(int hundredths) {
  return static_cast<int>(browserMilliseconds(std::int64_t{hundredths} * 10) / 10);
}

}  // namespace tamrivo
