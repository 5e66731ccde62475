#pragma once
// What WebP and APNG share once their chunks are read: frames placed on a
// canvas, each drawn over or in place of what the canvas shows and disposed
// of after its time. They are read as a browser reads them: a frame that
// cannot be decoded ends the animation before it, and only a file whose
// first frame cannot be shown is refused. Each frame's work follows its own
// rectangle, never the canvas's size.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/foundation/problem.h"
#include "tools/rewrite/canvas_pictures.h"

namespace tamrivo::tool {

// What becomes of a frame's rectangle after its time.
enum class Disposal { keep, clear, restore };

struct PlacedFrame {
  ScreenRect rect;
  std::int64_t milliseconds = 0;
  Disposal disposal = Disposal::keep;
  bool blend = false;  // over what the canvas shows, else in its place
};

struct FrameLayout {
  int width = 0;
  int height = 0;
  std::vector<PlacedFrame> frames;    // those a browser reaches
  std::optional<int> loopCount;       // in the GIF's sense
  std::vector<std::string> warnings;  // what a browser leaves out of the file
};

// None when a canvas of width × height is one a player can show; `name` is
// the file's ("the WebP").
Check canvasSizeProblem(const std::string& name, std::int64_t width, std::int64_t height);

// None when decoding the frames stays within what pack decodes of any
// animation, GIFs included: the player's decode budget, counted in the bytes
// each frame decodes to. Checked before a pixel is decoded.
Check decodeBudgetProblem(const std::string& name, const FrameLayout& layout);

// "640x480", and a frame's place: "16x16 at 8,0".
std::string sizeText(std::int64_t width, std::int64_t height);
std::string placeText(std::int64_t width, std::int64_t height, std::int64_t left, std::int64_t top);

// A chunk's type for a message: as it is when it is printable, else quoted
// with escapes ("\x00IDA").
std::string chunkName(std::string_view type);

// The canvas of straight-alpha RGBA pixels that the frames are drawn on.
class RgbaCanvas {
 public:
  RgbaCanvas(int width, int height);

  std::uint8_t* at(int x, int y) {
    return pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
  }
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }

  void clear(const ScreenRect& rect);  // to transparent
  void clearAll();
  // Keeps what `rect` shows, for the one restore() after it.
  void save(const ScreenRect& rect);
  void restore();

 private:
  void copyRows(const ScreenRect& rect, std::uint8_t* to, bool fromCanvas);

  int width_;
  std::vector<std::uint8_t> pixels_;
  ScreenRect savedRect_;
  std::vector<std::uint8_t> saved_;
};

// Whether frames are drawn, or only decoded: a file can be judged as pack
// judges it without the memory of its canvas.
enum class Reading { pictures, check };

// Whether the frames are held to the decode budget, or to the player's
// memory for frames fitted and resampled (--fit, --fps), which the caller
// checks before a pixel is decoded.
enum class DecodeBudget { held, fittedElsewhere };

class PlacedFrameReader : public CanvasReader {
 public:
  PlacedFrameReader(FrameLayout layout, Reading reading);

  int width() const override { return layout_.width; }
  int height() const override { return layout_.height; }
  const std::vector<std::int64_t>& durations() const override { return durations_; }
  std::optional<int> loopCount() const override { return layout_.loopCount; }
  bool next(CanvasFrame& frame) override;
  const Check& problem() const override { return problem_; }
  const std::vector<std::string>& warnings() const override { return warnings_; }
  void restart() override;

 protected:
  // Decodes frame `index`: onto `canvas` within the frame's rectangle,
  // blended as the frame says, or with no canvas only to learn whether it
  // decodes. The problem names the frame.
  virtual Check decodeFrame(std::size_t index, RgbaCanvas* canvas) = 0;
  const FrameLayout& layout() const { return layout_; }

 private:
  ScreenRect dispose(const PlacedFrame& frame);

  FrameLayout layout_;
  std::optional<RgbaCanvas> canvas_;
  std::vector<std::int64_t> durations_;
  std::size_t shown_ = 0;
  bool stopped_ = false;
  Check problem_;
  std::vector<std::string> warnings_;
};

}  // namespace tamrivo::tool
