/*
 * Makes an animation smaller in two stages: a plan worked out from the canvas size and frame
 * times, then readers that carry it out. The plan names source frames by index, merges repeats and
 * is refused if the player's memory cannot hold it. Only then is a source of full canvases opened,
 * and a second reader laid over it decodes forward to each planned frame and scales it. Both
 * readers hand out views of buffers they use again, so a frame's pixels must be used before the
 * next call.
 */
#include "tools/clip/fitted_animation.h"

#include <algorithm>
#include <numeric>

#include "base/browser_timing.h"
#include "tools/animation/animation_file.h"
#include "tools/clip/decoded_picture.h"
#include "tools/foundation/byte_order.h"
#include "tools/foundation/grouped_number.h"
#include "tools/gif/gif_blocks.h"
#include "tools/rewrite/browser_frames.h"

namespace tamrivo::tool {

namespace {

// A frame this short would be shown for 100 ms, as browsers show such frames.
constexpr std::int64_t shortestFrame = 20;

std::int64_t totalMilliseconds(const std::vector<std::int64_t>& milliseconds) {
  return std::accumulate(milliseconds.begin(), milliseconds.end(), std::int64_t{0});
}

// The frames at `rate`: each shows the frame a browser shows at its start,
// and one that shows the same frame as the one before adds its time to it.
// The last ends where the animation does, taking in a remainder too short to
// stand alone.
void resample(const std::vector<std::int64_t>& milliseconds, Rate rate, FittedPlan& plan) {
  // Needs at least one frame and a rate above zero. Three frames of 100 ms at 5 fps have starts at
  // 0 and 200 ms: the first shows frame 0 for 200 ms, the second frame 2 for the remaining 100 ms,
  // and frame 1 is never shown.
  const std::int64_t end = totalMilliseconds(milliseconds);
  std::size_t source = 0;
  std::int64_t sourceEnd = milliseconds.front();
  for (std::int64_t index = 0;; ++index) {
    const std::int64_t start = startMilliseconds(index, rate);
    // A frame that ends exactly at `start` is already over, hence >=. The second condition stays
    // on the last frame rather than running off the list.
    while (start >= sourceEnd && source + 1 < milliseconds.size()) {
      sourceEnd += milliseconds[++source];
    }
    const std::int64_t next = startMilliseconds(index + 1, rate);
    // With 310 ms at 10 fps, the frame starting at 200 ms has its next start at 300 ms, which
    // leaves 10 ms. It is therefore the last and lasts 110 ms.
    const bool last = end - next < shortestFrame;
    const std::int64_t length = (last ? end : next) - start;
    // `source` only moves forward, so comparing with the last entry finds every repeat. A frame of
    // 1 s at 10 fps becomes one entry of 1000 ms, not ten that each take the player's memory.
    if (!plan.shown.empty() && plan.shown.back() == source) {
      plan.milliseconds.back() += length;
    } else {
      plan.shown.push_back(source);
      plan.milliseconds.push_back(length);
    }
    if (last) return;
  }
}

// Walks the blocks in file order, carrying the delay of a graphic control block to the image after
// it. No picture data is decoded.
Outcome<AnimationFacts> gifFacts(std::span<const std::uint8_t> gif) {
  const GifLayout layout = walkGifBlocks(gif);
  AnimationFacts facts{"the GIF", {}, {}};
  if (layout.headerSize == 0) return Problem{"the file is no GIF"};
  facts.size = {static_cast<int>(littleEndian16(gif, 6)), static_cast<int>(littleEndian16(gif, 8))};
  int delay = 0;
  for (const GifBlock& block : layout.blocks) {
    if (block.kind == GifBlockKind::graphicControl) {
      delay = static_cast<int>(littleEndian16(gif, block.offset + 4));
    } else if (block.kind == GifBlockKind::image) {
      // A browser widens its canvas to hold the whole first image.
      if (facts.milliseconds.empty()) {
        // An image block has its left edge at byte 1, top at 3, width at 5 and height at 7. On a
        // screen 100 wide, a first image 90 wide at left 20 makes the canvas 110 wide.
        facts.size.width =
            std::max<int>(facts.size.width, littleEndian16(gif, block.offset + 1) +
                                                littleEndian16(gif, block.offset + 5));
        facts.size.height =
            std::max<int>(facts.size.height, littleEndian16(gif, block.offset + 3) +
                                                 littleEndian16(gif, block.offset + 7));
      }
      // GIF delays are in hundredths of a second, so 10 becomes 100 ms.
      facts.milliseconds.push_back(std::int64_t{browserDelay(delay)} * 10);
      // A control block speaks for one image: the next one without its own starts from 0, not from
      // this delay.
      delay = 0;
    }
  }
  if (facts.milliseconds.empty()) return Problem{"the GIF has no frames"};
  // Checked after the loop, because the first image may have given an empty screen a size.
  if (facts.size.width == 0 || facts.size.height == 0) {
    return Problem{"the GIF's logical screen is empty"};
  }
  // Every picture is decoded whole before it is scaled.
  if (Check problem = canvasSizeProblem("the GIF", facts.size.width, facts.size.height)) {
    return *problem;
  }
  return facts;
}

AnimationFacts canvasFacts(const CanvasReader& reader, std::span<const std::uint8_t> file) {
  AnimationFacts facts{animationName(file), {reader.width(), reader.height()}, {}};
  // "an animated WebP" names the WebP.
  facts.name = "the " + facts.name.substr(facts.name.rfind(' ') + 1);
  for (const std::int64_t milliseconds : reader.durations()) {
    facts.milliseconds.push_back(browserMilliseconds(milliseconds));
  }
  return facts;
}

// A GIF's pictures as a browser shows them, opaque over the background, as
// canvases that the fitting reads as it reads a WebP's. It holds one image
// at a time: a second pass decodes the GIF again.
class GifCanvases final : public CanvasReader {
 public:
  GifCanvases(std::span<const std::uint8_t> gif, Colour background,
              std::vector<std::int64_t> milliseconds)
      : gif_(gif), background_(background), milliseconds_(std::move(milliseconds)) {
    // width() and height() read through frames_, so it must be filled before anyone asks for them.
    restart();
  }

  int width() const override { return frames_->screen().width; }
  int height() const override { return frames_->screen().height; }
  const std::vector<std::int64_t>& durations() const override { return milliseconds_; }
  std::optional<int> loopCount() const override { return frames_->loopCount(); }
  const Check& problem() const override { return frames_->problem(); }
  const std::vector<std::string>& warnings() const override { return frames_->streamWarnings(); }
  // The order matters: the buffer is sized from the new frames_.
  void restart() override {
    frames_.emplace(gif_, background_);
    rgba_.assign(static_cast<std::size_t>(width()) * height() * 4, 0);
  }

  bool next(CanvasFrame& frame) override {
    if (!frames_->next()) return false;
    // The first frame is copied whole, since rgba_ is still all zeros and the background around
    // the image must be filled in. Later frames copy just what changed and keep the rest.
    const ScreenRect changed =
        frames_->frameNumber() == 1 ? ScreenRect{0, 0, width(), height()} : frames_->changed();
    putRgba(changed);
    frame.rgba = rgba_;
    frame.changed = changed;
    frame.milliseconds = std::int64_t{frames_->delay()} * 10;
    return true;
  }

 private:
  void putRgba(const ScreenRect& rect) {
    const std::span<const Colour> picture = frames_->picture();
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        // One colour a pixel, row by row: on a canvas 10 wide, x 3 and y 2 give index 23 and byte
        // 92. The right and bottom edges are exclusive, and the rectangle must lie within the
        // canvas.
        const std::size_t at = static_cast<std::size_t>(y) * width() + x;
        const Colour colour = picture[at];
        std::uint8_t* pixel = rgba_.data() + at * 4;
        pixel[0] = static_cast<std::uint8_t>(redOf(colour));
        pixel[1] = static_cast<std::uint8_t>(greenOf(colour));
        pixel[2] = static_cast<std::uint8_t>(blueOf(colour));
        pixel[3] = 255;
      }
    }
  }

  std::span<const std::uint8_t> gif_;
  Colour background_;
  std::vector<std::int64_t> milliseconds_;
  std::optional<BrowserFrames> frames_;
  std::vector<std::uint8_t> rgba_;
};

// The planned frames of another reader's canvases: each scaled to the plan's
// size, the frames between them decoded and passed over.
class FittedCanvases final : public CanvasReader {
 public:
  FittedCanvases(std::unique_ptr<CanvasReader> source, FittedPlan plan)
      : source_(std::move(source)), plan_(std::move(plan)) {}

  int width() const override { return plan_.size.width; }
  int height() const override { return plan_.size.height; }
  const std::vector<std::int64_t>& durations() const override { return plan_.milliseconds; }
  std::optional<int> loopCount() const override { return source_->loopCount(); }
  const Check& problem() const override { return source_->problem(); }
  const std::vector<std::string>& warnings() const override { return source_->warnings(); }
  // The counters go back together with the source. If sourceFrames_ no longer matched its
  // position, the wrong frames would be shown.
  void restart() override {
    source_->restart();
    frames_ = 0;
    sourceFrames_ = 0;
  }

  bool next(CanvasFrame& frame) override {
    if (frames_ == plan_.shown.size()) return false;
    // sourceFrames_ counts the frames taken so far, so frame n is in hand once it reaches n + 1.
    // With `shown` {0, 2} the first call takes one frame and the second takes two, passing over
    // frame 1. This needs `shown` in ascending order.
    while (sourceFrames_ <= plan_.shown[frames_]) {
      // Also the way out when the source fails, and problem() then passes on its reason.
      if (!source_->next(sourceFrame_)) return false;
      ++sourceFrames_;
    }
    frame.rgba = scaled(sourceFrame_.rgba);
    // The source's own changed area covers one step of its frames and would miss what passed-over
    // frames changed, so the whole canvas is marked.
    frame.changed = {0, 0, width(), height()};
    frame.milliseconds = plan_.milliseconds[frames_++];
    return true;
  }

 private:
  std::span<const std::uint8_t> scaled(std::span<const std::uint8_t> rgba) {
    const PictureSize from{source_->width(), source_->height()};
    // A reader that only checks its frames hands over no pixels.
    if (rgba.empty() || (from.width == width() && from.height == height())) return rgba;
    // Overwritten by the next scaled frame.
    picture_.resize(static_cast<std::size_t>(width()) * height() * 4);
    scaleInto(from, rgba, plan_.size, picture_);
    return picture_;
  }

  std::unique_ptr<CanvasReader> source_;
  FittedPlan plan_;
  CanvasFrame sourceFrame_;
  std::size_t frames_ = 0;
  std::size_t sourceFrames_ = 0;
  std::vector<std::uint8_t> picture_;
};

bool isGif(std::span<const std::uint8_t> file) {
  return animationKindOf(file) == AnimationKind::gif;
}

}  // namespace

Outcome<FittedPlan> planFitted(const AnimationFacts& facts, const AnimationFit& fit) {
  FittedPlan plan;
  plan.size = fit.fit ? fitted(facts.size, *fit.fit) : facts.size;
  if (fit.framesPerSecond) {
    resample(facts.milliseconds, {*fit.framesPerSecond, 1}, plan);
  } else {
    // Without a rate each source frame is shown once, for its own time.
    plan.shown.resize(facts.milliseconds.size());
    std::iota(plan.shown.begin(), plan.shown.end(), std::size_t{0});
    plan.milliseconds = facts.milliseconds;
  }
  const auto frames = static_cast<std::int64_t>(plan.shown.size());
  const double seconds = static_cast<double>(totalMilliseconds(facts.milliseconds)) / 1000;
  // Judged by the planned frames after repeats are merged, not by those in the file.
  if (Check problem = playerMemoryProblem(facts.name, frames, plan.size, seconds, false)) {
    return *problem;
  }
  plan.playerBytes = playerBytesOf(frames, plan.size);
  return plan;
}

Outcome<AnimationFacts> animationFacts(std::span<const std::uint8_t> file) {
  if (!animationKindOf(file)) return Problem{"the file is no GIF, WebP or PNG"};
  if (isGif(file)) return gifFacts(file);
  // Opened here only for its size and durations; openFitted opens the file again for the pictures.
  Outcome<std::unique_ptr<CanvasReader>> reader =
      openCanvases(file, Reading::check, DecodeBudget::fittedElsewhere);
  if (!reader) return reader.problem();
  return canvasFacts(**reader, file);
}

Problem withFittingOptions(Problem refusal, std::span<const std::uint8_t> file) {
  const Outcome<AnimationFacts> facts = animationFacts(file);
  // A file whose facts cannot be read gets no advice, and the refusal stays as it was.
  if (!facts) return refusal;
  const double seconds = static_cast<double>(totalMilliseconds(facts->milliseconds)) / 1000;
  refusal.text += whatWouldFit(static_cast<std::int64_t>(facts->milliseconds.size()), facts->size,
                               seconds, false);
  return refusal;
}

// The returned reader of a GIF keeps a view of `file`, so its bytes must outlive the reader.
Outcome<FittedAnimation> openFitted(std::span<const std::uint8_t> file, const AnimationFit& fit,
                                    Colour background, Reading reading) {
  Outcome<AnimationFacts> facts = animationFacts(file);
  if (!facts) return facts.problem();
  Outcome<FittedPlan> plan = planFitted(*facts, fit);
  if (!plan) return plan.problem();
  std::unique_ptr<CanvasReader> source;
  if (isGif(file)) {
    // Takes the times out of `facts`, which is why the plan must be made before this.
    source = std::make_unique<GifCanvases>(file, background, std::move(facts->milliseconds));
  } else {
    Outcome<std::unique_ptr<CanvasReader>> opened =
        openCanvases(file, reading, DecodeBudget::fittedElsewhere);
    if (!opened) return opened.problem();
    source = std::move(*opened);
  }
  // The constructor of GifCanvases cannot return a problem, so one met at the start is picked up
  // here.
  if (source->problem()) return *source->problem();
  // The plan is copied for the caller first, as the next line moves it into the reader.
  FittedAnimation fitted{*plan, nullptr};
  fitted.reader = std::make_unique<FittedCanvases>(std::move(source), std::move(*plan));
  return fitted;
}

std::string fittedWords(const FittedPlan& plan, const AnimationFit& fit) {
  const std::int64_t milliseconds = totalMilliseconds(plan.milliseconds);
  return "fitted to " + std::to_string(plan.size.width) + "x" + std::to_string(plan.size.height) +
         (fit.framesPerSecond ? " at " + std::to_string(*fit.framesPerSecond) + " fps" : "") +
         ": " + counted(plan.shown.size(), "frame") + " over " +
         secondsText(static_cast<double>(milliseconds) / 1000) + ", " + grouped(plan.playerBytes) +
         " bytes of the player's memory for the frames";
}

}  // namespace tamrivo::tool
