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
  // With `keepImages`, every image shown stays decoded for restart().
  BrowserFrames(std::span<const std::uint8_t> gif, Colour background, bool keepImages = false);

  // Empty when the GIF can be shown at all.
  const Check& problem() const { return problem_; }
  // The canvas a browser shows: the logical screen, widened to hold the
  // first image.
  const GifScreen& screen() const { return screen_; }
  // The logical screen as the GIF writes it, which the player's canvas takes.
  const GifScreen& writtenScreen() const { return reader_.screen(); }

  // Shows the next frame; false when there is none, or a browser stops.
  bool next();
  // Back to before the first frame, to show the same frames again from the
  // kept images: an image is decoded once however often it is shown. Only
  // once next() has returned false, and only with keepImages.
  void restart();
  int frameNumber() const { return frameNumber_; }  // from 1
  const GifImage& image() const { return images_[shownIndex()]; }
  std::span<const Colour> picture() const { return picture_; }
  // Where the picture may differ from the previous one.
  const ScreenRect& changed() const { return canvas_->changed(); }
  int delay() const { return browserDelay(image().delay); }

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
  bool readImage();
  // In images_: the image of the next frame, and that of the one shown.
  std::size_t nextIndex() const { return static_cast<std::size_t>(frameNumber_) - dropped_; }
  std::size_t shownIndex() const { return nextIndex() - 1; }
  void startPicture();
  void showBackground(const ScreenRect& rect);
  void noteBrokenImage(const GifImage& image);

  GifReader reader_;
  Colour background_;
  bool keepImages_;
  Check problem_;
  GifScreen screen_;
  std::optional<BrowserCanvas> canvas_;
  std::vector<Colour> picture_;
  // The images read and not let go: the one shown (and the first, read ahead
  // to size the canvas), or with keepImages every one shown.
  std::vector<GifImage> images_;
  std::size_t dropped_ = 0;  // images let go before images_.front()
  int frameNumber_ = 0;
  bool stopped_ = false;  // the reading is over
  bool brokenImage_ = false;
  std::vector<std::string> streamWarnings_;
};

}  // namespace tamrivo::tool
