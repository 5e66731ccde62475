#pragma once
// What pack makes of a clip, worked out from its facts alone, before any
// frame is decoded: the size within the fit (aspect kept, never enlarged),
// the rate, the cut, each frame's time so that frames end where the clip's
// do, and the memory the player will need for the frames.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/clip/clip_probe.h"
#include "tools/foundation/problem.h"

namespace tamrivo::tool {

struct PictureSize {
  int width = 0;
  int height = 0;
};

// What the user chose; what is left unset takes the default.
struct ClipChoices {
  PictureSize fit{640, 480};
  std::optional<int> framesPerSecond;  // default: the clip's, at most defaultFramesPerSecond
  double from = 0;                     // seconds into the clip
  std::optional<double> length;        // seconds; default: to the clip's end
  bool sound = true;                   // the clip's own sound in the player
};

inline constexpr int defaultFramesPerSecond = 25;
inline constexpr int highestFramesPerSecond = 50;

// A whole number as a user writes one in a size or a rate: plain digits,
// 1 to 99999; none for anything else.
std::optional<int> wholeNumberOf(std::string_view digits);

// "640x480"; none for anything else.
std::optional<PictureSize> parseSize(std::string_view text);

struct ClipPlan {
  PictureSize size;
  Rate rate;
  double from = 0;
  double seconds = 0;
  std::vector<std::int64_t> milliseconds;  // each frame's time
  std::uint64_t playerBytes = 0;           // the frames' bitmaps in the player
};

// The plan, or why the player could not hold it: then the refusal says by
// how much, and which --length, --fps or --fit would fit.
Outcome<ClipPlan> planClip(const ClipFacts& facts, const ClipChoices& choices);

// Where frame `index` of a run at `rate` starts, in milliseconds from the
// first: at the nearest hundredth, as the player's GIF times it, so that
// every frame ends within 5 ms of the run's and no error adds up over it.
std::int64_t startMilliseconds(std::int64_t index, Rate rate);

// The player's memory for `frames` frames of `size`, each a whole bitmap.
std::uint64_t playerBytesOf(std::int64_t frames, PictureSize size);

// None when the player holds `frames` frames of `size` over `seconds`;
// else why not, in the words of `name` ("the clip"), with the --length
// (where `offerLength`), --fps or --fit that would fit.
Check playerMemoryProblem(const std::string& name, std::int64_t frames, PictureSize size,
                          double seconds, bool offerLength);

// "; --fps 12 or --fit 320x240 would fit", or empty when nothing would.
std::string whatWouldFit(std::int64_t frames, PictureSize size, double seconds, bool offerLength);

// `size` within `box`, aspect kept, never enlarged, at least a pixel.
PictureSize fitted(PictureSize size, PictureSize box);

// "12.5 s", to a hundredth where it has one.
std::string secondsText(double seconds);

}  // namespace tamrivo::tool
