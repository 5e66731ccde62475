#pragma once
// Animations other than GIFs (WebP, APNG) as a browser shows them: its
// reader hands over the whole canvas after each frame, blended and disposed
// as the format says, and this turns each canvas into the picture on a page
// of the background colour, timed as the player times it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/browser_timing.h"
#include "tools/foundation/problem.h"
#include "tools/rewrite/browser_canvas.h"
#include "tools/rewrite/colour.h"

namespace tamrivo::tool {

// The canvas after a frame: width × height pixels of R, G, B and A
// (straight alpha), the top line first, where it may differ from the canvas
// before (the first frame's canvas differs from a transparent one there),
// and how long the file asks to show it. A reader that only checks the
// frames hands over no pixels.
struct CanvasFrame {
  std::span<const std::uint8_t> rgba;
  ScreenRect changed;
  std::int64_t milliseconds = 0;
};

class CanvasReader {
 public:
  virtual ~CanvasReader() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Each frame's time in milliseconds as the file writes it, known before
  // any frame is decoded.
  virtual const std::vector<std::int64_t>& durations() const = 0;
  // In the GIF's sense: none plays once, 0 loops forever, n repeats n times.
  virtual std::optional<int> loopCount() const = 0;
  // The next canvas; false after the last frame a browser shows, or at a
  // problem.
  virtual bool next(CanvasFrame& frame) = 0;
  // Why nothing can be shown: the first frame cannot be decoded.
  virtual const Check& problem() const = 0;
  // What a browser leaves out of the file, found so far: frames past a
  // broken one, frames that the file miscounts.
  virtual const std::vector<std::string>& warnings() const = 0;
  // Back to before the first frame.
  virtual void restart() = 0;
};

// The frames' times as the player's GIF writes them: in hundredths, each
// frame ending within 5 ms of where a browser ends it, and no shorter than
// a minimum delay.
class FrameTiming {
 public:
  explicit FrameTiming(int minDelay) : minDelay_(minDelay) {}

  // The delay of the next frame, which lasts `milliseconds` in the file.
  int next(std::int64_t milliseconds);
  std::int64_t endMilliseconds() const { return endMilliseconds_; }
  // The frames longer than a GIF can write.
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  int minDelay_;
  int frames_ = 0;
  std::int64_t endMilliseconds_ = 0;
  std::vector<std::string> warnings_;
};

class CanvasPictures {
 public:
  // Delays below `minDelay` hundredths are raised to it.
  CanvasPictures(CanvasReader& reader, Colour background, int minDelay = 0);

  bool next();
  int frameNumber() const { return frameNumber_; }  // from 1
  std::span<const Colour> picture() const { return picture_; }
  // Where the picture differs from the previous one.
  const ScreenRect& changed() const { return changed_; }
  // Hundredths, rounded so that every frame ends within 5 ms of a browser's.
  int delay() const { return delay_; }
  const FrameTiming& timing() const { return timing_; }

 private:
  void show(const CanvasFrame& frame);

  CanvasReader& reader_;
  Colour background_;
  std::vector<Colour> picture_;
  ScreenRect changed_;
  int frameNumber_ = 0;
  int delay_ = 0;
  FrameTiming timing_;
};

// The pictures of a first reading, kept as the parts where each differs from
// the one before, so that writing them needs no second decode. Past its
// budget it lets them all go, and the animation is read again instead.
class HeldPictures {
 public:
  HeldPictures(int width, int height, std::size_t budgetBytes);

  // Keeps the picture that `pictures` has just read.
  void keep(const CanvasPictures& pictures);
  // Whether every picture read is kept.
  bool whole() const { return whole_; }

  // The kept pictures again, as CanvasPictures gave them.
  bool next();
  int frameNumber() const { return static_cast<int>(shown_); }
  std::span<const Colour> picture() const { return picture_; }
  const ScreenRect& changed() const { return frames_[shown_ - 1].changed; }
  int delay() const { return frames_[shown_ - 1].delay; }

 private:
  struct Held {
    ScreenRect changed;
    int delay = 0;
    std::vector<Colour> pixels;  // the held rectangle's, line by line
  };

  // Where a frame's pixels lie: the first one's over the whole canvas.
  ScreenRect heldRect(int frameNumber, const ScreenRect& changed) const;

  int width_;
  int height_;
  std::size_t budget_;
  bool whole_ = true;
  std::size_t heldPixels_ = 0;
  std::vector<Held> frames_;
  std::size_t shown_ = 0;
  std::vector<Colour> picture_;
};

}  // namespace tamrivo::tool
