#pragma once
// A GIF, WebP or APNG made smaller for the player with --fit and --fps, as a
// clip is: each picture a browser shows, scaled within the fit (aspect
// kept, never enlarged) and taken at the rate's frame starts, planned from
// what the file's container says before any pixel is decoded, and held to
// the player's memory for the frames it will hold.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/animation/placed_frames.h"
#include "tools/clip/clip_plan.h"
#include "tools/foundation/problem.h"
#include "tools/rewrite/canvas_pictures.h"
#include "tools/rewrite/colour.h"

namespace tamrivo::tool {

// --fit and --fps as given; with neither, an animation is packed as it is.
struct AnimationFit {
  std::optional<PictureSize> fit;
  std::optional<int> framesPerSecond;

  bool given() const { return fit || framesPerSecond; }
};

// What the container says before decoding: the canvas a browser shows and
// each frame's time as a browser shows it.
struct AnimationFacts {
  std::string name;  // "the GIF", "the WebP", "the APNG"
  PictureSize size;
  std::vector<std::int64_t> milliseconds;
};

struct FittedPlan {
  PictureSize size;
  // For each frame of the player's GIF: the frame that a browser shows at
  // its start, and how long it lasts.
  std::vector<std::size_t> shown;
  std::vector<std::int64_t> milliseconds;
  std::uint64_t playerBytes = 0;
};

// The plan, or why the player could not hold it, naming the --fps or --fit
// that would fit.
Outcome<FittedPlan> planFitted(const AnimationFacts& facts, const AnimationFit& fit);

// The facts of a GIF, WebP or APNG, read from its blocks or chunks alone.
Outcome<AnimationFacts> animationFacts(std::span<const std::uint8_t> file);

// `refusal` of `file` past the player's limits, with the --fps or --fit
// that would make it fit; as it is when it has another cause.
Problem withFittingOptions(Problem refusal, std::span<const std::uint8_t> file);

struct FittedAnimation {
  FittedPlan plan;
  std::unique_ptr<CanvasReader> reader;  // the plan's frames, over `file`
};

// The frames of `file` as `fit` plans them; `background` shows through a
// GIF's transparent pixels as it does in pack's rewrite.
Outcome<FittedAnimation> openFitted(std::span<const std::uint8_t> file, const AnimationFit& fit,
                                    Colour background, Reading reading = Reading::pictures);

// "fitted to 320x240 at 10 fps: 20 frames over 2 s, 1,536,000 bytes of the
// player's memory for the frames".
std::string fittedWords(const FittedPlan& plan, const AnimationFit& fit);

}  // namespace tamrivo::tool
