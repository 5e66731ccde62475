// Any text as ffprobe's output for a clip, and as its first bytes: the container
// named by them, the facts read, the plan pack makes of them and the WAV it writes around a sound
// track's samples. A plan keeps within the fit and the player's memory, its frame times add up to
// its length, and the WAV is one the player's own checks take.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/limits.h"
#include "payload/sound_headers.h"
#include "tools/clip/clip_plan.h"
#include "tools/clip/clip_probe.h"
#include "tools/clip/clip_sound.h"

namespace {

using namespace tamrivo::tool;

void expect(bool holds) {
  if (!holds) __builtin_trap();
}

void checkPlan(const ClipPlan& plan, const ClipChoices& choices) {
  expect(plan.size.width >= 1 && plan.size.width <= choices.fit.width);
  expect(plan.size.height >= 1 && plan.size.height <= choices.fit.height);
  expect(plan.playerBytes <= tamrivo::maxFramePixelBytes);
  expect(plan.milliseconds.size() <= static_cast<std::size_t>(tamrivo::maxFrameCount));
  std::int64_t total = 0;
  for (std::int64_t milliseconds : plan.milliseconds) total += milliseconds;
  const double exact = plan.milliseconds.size() * 1000.0 / plan.rate.value();
  expect(std::abs(static_cast<double>(total) - exact) <= 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Any first bytes name a container or none; short ones are cut files.
  containerOf(std::span(data, std::min<std::size_t>(size, 12)));
  const Outcome<ClipFacts> facts = readProbe(text);
  if (!facts) return 0;
  expect(facts->shownWidth() > 0 && facts->shownHeight() > 0 && facts->seconds > 0);
  const ClipChoices choices;
  const Outcome<ClipPlan> plan = planClip(*facts, choices);
  if (plan) checkPlan(*plan, choices);
  if (facts->sound) {
    const Bytes wave = pcmWave(pcmFormatFor(*facts->sound), std::span(data, size));
    expect(tamrivo::waveHeaderSound(wave.data(), static_cast<std::uint32_t>(wave.size())));
  }
  return 0;
}
