#pragma once
// The frames of a GIF as a browser shows them, one at a time: each picture
// with the background colour behind what is still transparent, how long a
// browser shows it, and where a browser would stop.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/browser_timing.h"
#include "tools/rewrite/browser_canvas.h"
#include "tools/rewrite/gif_reader.h"

namespace tamrivo::tool {

class BrowserFrames {
 public:
  BrowserFrames(std::span<const std::uint8_t> gif, Colour background);

  // Empty when the GIF can be shown at all.
  const Check& problem() const { return problem_; }
  // The canvas a browser shows: the logical screen, widened to hold the
  // first image.
  const GifScreen& screen() const { return screen_; }
  // The logical screen as the GIF writes it, which the player's canvas takes.
  const GifScreen& writtenScreen() const { return reader_.screen(); }

  // Shows the next frame; false when there is none, or a browser stops.
  bool next();
  int frameNumber() const { return frameNumber_; }  // from 1
  const GifImage& image() const { return image_; }
  std::span<const Colour> picture() const { return picture_; }
  // Where the picture may differ from the previous one.
  const ScreenRect& changed() const { return canvas_->changed(); }
  int delay() const { return browserDelay(image_.delay); }

  // Said once the frames are done: where the stream made a browser stop
  // early, and what the player would show of it.
  const std::vector<std::string>& streamWarnings() const { return streamWarnings_; }
  // Known once the frames are done: the extension may come after any of them.
  std::optional<int> loopCount() const { return reader_.loopCount(); }
  bool irregular() const { return reader_.irregular(); }
  bool playerForm() const { return reader_.playerForm(); }
  // Known once the frames are done: a browser stopped before an image whose
  // data is not whole, which the player would read on past.
  bool stoppedAtBrokenImage() const { return brokenImage_; }

 private:
  void showBackground(const ScreenRect& rect);
  void noteBrokenImage();

  GifReader reader_;
  Colour background_;
  Check problem_;
  GifScreen screen_;
  bool firstPending_ = false;  // the first image, read to size the canvas, is not shown yet
  std::optional<BrowserCanvas> canvas_;
  std::vector<Colour> picture_;
  GifImage image_;
  int frameNumber_ = 0;
  bool stopped_ = false;
  bool brokenImage_ = false;
  std::vector<std::string> streamWarnings_;
};

}  // namespace tamrivo::tool
