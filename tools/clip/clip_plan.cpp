/*
 * Works out a clip's size, rate and frame times from its facts and the user's choices, or a
 * refusal with ways out of it. planClip leads: fitted and chosenRate settle the picture and the
 * rate, frameCountOf the number of frames, and playerMemoryProblem tests that number before the
 * list of times is filled. When it fails, whatWouldFit works back from the same limits to a
 * length, a rate and a size.
 */
#include "tools/clip/clip_plan.h"

#include <algorithm>
#include <cmath>

#include "base/limits.h"
#include "picture/indexed_bitmap.h"
#include "tools/foundation/grouped_number.h"

namespace tamrivo::tool {

// Adding the numerator before dividing by twice the numerator rounds to the nearest hundredth in
// whole numbers. At 15 fps frames 1, 2 and 3 start at 70, 130 and 200 ms. The numerator is the
// divisor, so it must be above 0.
std::int64_t startMilliseconds(std::int64_t index, Rate rate) {
  const std::int64_t scaled = 2 * index * 100 * rate.denominator;
  return (scaled + rate.numerator) / (2 * rate.numerator) * 10;
}

std::uint64_t playerBytesOf(std::int64_t frames, PictureSize size) {
  return static_cast<std::uint64_t>(frames) * pixelBlockBytes(size.width, size.height);
}

namespace {

// A chosen rate is taken as it is, even above the clip's own. Without one, 30000/1001 is lowered
// to 25/1, while 24000/1001 stays an exact fraction.
Rate chosenRate(const ClipFacts& facts, const ClipChoices& choices) {
  if (choices.framesPerSecond) return {*choices.framesPerSecond, 1};
  const Rate clip = facts.rate();
  return clip.value() > defaultFramesPerSecond ? Rate{defaultFramesPerSecond, 1} : clip;
}

std::int64_t frameCountOf(double seconds, Rate rate) {
  return std::max<std::int64_t>(1, std::llround(seconds * rate.value()));
}

bool fitsPlayer(std::int64_t frames, PictureSize size) {
  return frames <= maxFrameCount && playerBytesOf(frames, size) <= maxFramePixelBytes;
}

// The largest size within `size`'s aspect whose frames the player holds.
std::optional<PictureSize> sizeThatFits(std::int64_t frames, PictureSize size) {
  if (frames > maxFrameCount) return std::nullopt;
  // Memory grows with the area, so each side takes the square root of the ratio: four times too
  // much gives 0.5. Rounding can still leave the result over the limit, hence the steps of 2
  // percent down until a side falls below one pixel.
  double scale = std::sqrt(static_cast<double>(maxFramePixelBytes) /
                           static_cast<double>(playerBytesOf(frames, size)));
  for (;; scale *= 0.98) {
    const PictureSize box{static_cast<int>(size.width * scale),
                          static_cast<int>(size.height * scale)};
    if (box.width < 1 || box.height < 1) return std::nullopt;
    const PictureSize smaller = fitted(size, box);
    if (fitsPlayer(frames, smaller)) return smaller;
  }
}

}  // namespace

std::string whatWouldFit(std::int64_t frames, PictureSize size, double seconds, bool offerLength) {
  const std::uint64_t framesThatFit = std::min<std::uint64_t>(
      maxFrameCount, maxFramePixelBytes / pixelBlockBytes(size.width, size.height));
  std::vector<std::string> ways;
  const double rate = static_cast<double>(frames) / seconds;
  if (offerLength && framesThatFit > 0) {
    // Cut down to a tenth, since rounding up could offer a length that is over the limit again:
    // 100 frames at 30 fps last 3.33 s, offered as 3.3 s.
    ways.push_back("--length " + secondsText(std::floor(framesThatFit / rate * 10) / 10));
  }
  const std::int64_t framesPerSecond = std::min<std::int64_t>(
      highestFramesPerSecond, static_cast<std::int64_t>(framesThatFit / seconds));
  if (framesPerSecond >= 1) ways.push_back("--fps " + std::to_string(framesPerSecond));
  if (const std::optional<PictureSize> smaller = sizeThatFits(frames, size)) {
    ways.push_back("--fit " + std::to_string(smaller->width) + "x" +
                   std::to_string(smaller->height));
  }
  if (ways.empty()) return "";
  std::string words = "; ";
  for (std::size_t i = 0; i < ways.size(); ++i) {
    words += (i == 0 ? "" : i + 1 == ways.size() ? " or " : ", ") + ways[i];
  }
  return words + " would fit";
}

Check playerMemoryProblem(const std::string& name, std::int64_t frames, PictureSize size,
                          double seconds, bool offerLength) {
  if (fitsPlayer(frames, size)) return std::nullopt;
  const std::string frameWords = grouped(static_cast<std::uint64_t>(frames)) + " frames of " +
                                 std::to_string(size.width) + "x" + std::to_string(size.height);
  if (frames > maxFrameCount) {
    return Problem{name + " would make " + frameWords + ", more than the player's " +
                   grouped(static_cast<std::uint64_t>(maxFrameCount)) +
                   whatWouldFit(frames, size, seconds, offerLength)};
  }
  // The count is within its limit here, so it was the bytes that failed, and the unsigned
  // subtraction below cannot wrap.
  const std::uint64_t needed = playerBytesOf(frames, size);
  return Problem{name + "'s " + frameWords + " would need " + grouped(needed) +
                 " bytes of the player's memory, " + grouped(needed - maxFramePixelBytes) +
                 " more than the " + grouped(maxFramePixelBytes) + " it has" +
                 whatWouldFit(frames, size, seconds, offerLength)};
}

std::optional<int> wholeNumberOf(std::string_view digits) {
  // Five digits at most keep the value within an int. Zero passes this test and is turned away
  // after the loop.
  const bool plain = !digits.empty() && digits.size() <= 5 &&
                     digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!plain) return std::nullopt;
  int value = 0;
  for (const char digit : digits) value = value * 10 + (digit - '0');
  if (value < 1) return std::nullopt;
  return value;
}

std::optional<PictureSize> parseSize(std::string_view text) {
  const std::size_t by = text.find('x');
  if (by == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = wholeNumberOf(text.substr(0, by));
  const std::optional<int> height = wholeNumberOf(text.substr(by + 1));
  if (!width || !height) return std::nullopt;
  return PictureSize{*width, *height};
}

// The tighter side sets the scale: 1280x720 in 640x480 gives 0.5 by width and 0.67 by height, so
// 640x360. A thin 10000x2 would round to no height, so each side is kept at 1 or more. Both sides
// of `size` are divisors and must be above 0.
PictureSize fitted(PictureSize size, PictureSize box) {
  const double scale = std::min({1.0, static_cast<double>(box.width) / size.width,
                                 static_cast<double>(box.height) / size.height});
  return {std::max(1, static_cast<int>(std::lround(size.width * scale))),
          std::max(1, static_cast<int>(std::lround(size.height * scale)))};
}

std::string secondsText(double seconds) {
  const std::int64_t hundredths = std::llround(seconds * 100);
  std::string text = std::to_string(hundredths / 100);
  if (hundredths % 100 != 0) {
    const std::int64_t part = hundredths % 100;
    text += "." + std::string(part < 10 ? "0" : "") + std::to_string(part);
    if (text.back() == '0') text.pop_back();
  }
  return text + " s";
}

Outcome<ClipPlan> planClip(const ClipFacts& facts, const ClipChoices& choices) {
  if (choices.from >= facts.seconds) {
    return Problem{"--from " + secondsText(choices.from) + " starts past the clip's end at " +
                   secondsText(facts.seconds)};
  }
  ClipPlan plan;
  plan.size = fitted({facts.shownWidth(), facts.shownHeight()}, choices.fit);
  plan.rate = chosenRate(facts, choices);
  plan.from = choices.from;
  plan.seconds = std::min(choices.length.value_or(facts.seconds), facts.seconds - choices.from);
  const std::int64_t frames = frameCountOf(plan.seconds, plan.rate);
  if (Check problem = playerMemoryProblem("the clip", frames, plan.size, plan.seconds, true)) {
    return *problem;
  }
  plan.playerBytes = playerBytesOf(frames, plan.size);
  // Each time is the difference of two rounded starts, not one rounded duration: at 15 fps the
  // first frames last 70, 60 and 70 ms and end at 200.
  for (std::int64_t index = 0; index < frames; ++index) {
    plan.milliseconds.push_back(startMilliseconds(index + 1, plan.rate) -
                                startMilliseconds(index, plan.rate));
  }
  return plan;
}

}  // namespace tamrivo::tool
