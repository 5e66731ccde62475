#include "tools/rewrite/browser_frames.h"

#include <algorithm>

namespace tamrivo::tool {

namespace {

std::string frameName(int number) { return "frame " + std::to_string(number); }

// The canvas's pixels with the background behind the transparent ones, over
// plain pointers that cannot overlap so that it compiles to vector code: it
// runs over every changed pixel of every frame, in both passes.
void showOver(Colour background, const Colour* __restrict from, Colour* __restrict to,
              std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    to[i] = from[i] == transparentPixel ? background : from[i];
}

}  // namespace

BrowserFrames::BrowserFrames(std::span<const std::uint8_t> gif, Colour background, bool keepImages)
    : reader_(gif), background_(background), keepImages_(keepImages), problem_(reader_.problem()) {
  if (problem_) return;
  screen_ = reader_.screen();
  // Browsers widen the canvas to hold the whole first image: a logical
  // screen of 0x0, or one smaller than the first image, still shows it.
  if (readImage() && images_.front().stop != GifStop::pastBudget) {
    const GifImage& first = images_.front();
    screen_.width = std::max(screen_.width, first.left + first.width);
    screen_.height = std::max(screen_.height, first.top + first.height);
  }
  const GifScreen& screen = screen_;
  if (screen.width == 0 || screen.height == 0) {
    problem_ = Problem{"the GIF's logical screen is empty (" + std::to_string(screen.width) + "x" +
                       std::to_string(screen.height) + ")"};
    return;
  }
  if (std::max(screen.width, screen.height) > largestGifSide) {
    problem_ =
        Problem{"a browser widens the GIF's canvas to " + std::to_string(screen.width) + "x" +
                std::to_string(screen.height) + " to show its first image whole, more than the " +
                std::to_string(largestGifSide) + " pixels a side that a GIF can hold"};
    return;
  }
  if (static_cast<std::int64_t>(screen.width) * screen.height > largestPicture) {
    problem_ = Problem{"the GIF's logical screen of " + std::to_string(screen.width) + "x" +
                       std::to_string(screen.height) + " is larger than " +
                       std::to_string(largestPicture) + " pixels, more than a player can show"};
    return;
  }
  startPicture();
}

void BrowserFrames::startPicture() {
  // A new canvas also forgets the last image's disposal, which must not reach into a replay.
  canvas_.emplace(screen_.width, screen_.height);
  picture_.assign(static_cast<std::size_t>(screen_.width) * screen_.height, background_);
}

// The next image after those in images_; false when the blocks end.
bool BrowserFrames::readImage() {
  if (stopped_) return false;
  if (!keepImages_ && !images_.empty()) {
    // Counting what is let go keeps nextIndex() right: after frame 1 it is 1 - 1 = 0, the slot
    // filled next. The shown image goes even if no other follows, so without keepImages image()
    // holds only until the next call of next().
    dropped_ += images_.size();
    images_.clear();
  }
  if (reader_.next(images_.emplace_back())) return true;
  // The slot was added for the reader to fill; left in, it would count as an image.
  images_.pop_back();
  if (reader_.stop().why == GifStop::badBlock) {
    streamWarnings_.push_back("the GIF holds data that is no GIF block after " +
                              frameName(frameNumber_) +
                              "; a browser stops there, and so does the player's GIF");
  }
  stopped_ = true;
  return false;
}

bool BrowserFrames::next() {
  if (problem_) return false;
  if (nextIndex() == images_.size() && !readImage()) return false;
  // Taken only after readImage(), which may clear the list or move its images.
  const GifImage& image = images_[nextIndex()];
  // Chromium shows no image whose data is not whole: the animation ends
  // before it; a broken image is the last one read.
  if (image.stop != GifStop::complete) {
    // The note comes before pop_back(), which destroys the image referred to. With it gone, a
    // replay ends at the same frame.
    noteBrokenImage(image);
    images_.pop_back();
    stopped_ = true;
    return false;
  }
  ++frameNumber_;
  const ColourList* table = image.localTable
                                ? &*image.localTable
                                : (screen_.globalTable ? &*screen_.globalTable : nullptr);
  canvas_->draw(image, table);
  showBackground(canvas_->changed());
  return true;
}

void BrowserFrames::restart() {
  if (problem_) return;
  startPicture();
  // dropped_ needs no reset: with keepImages it stays 0, so the next index is 0 again.
  frameNumber_ = 0;
}

void BrowserFrames::showBackground(const ScreenRect& rect) {
  const Colour* const canvas = canvas_->pixels().data();
  const auto width = static_cast<std::size_t>(canvas_->width());
  for (int y = rect.top; y < rect.bottom; ++y) {
    const std::size_t start = y * width + static_cast<std::size_t>(rect.left);
    showOver(background_, canvas + start, picture_.data() + start,
             static_cast<std::size_t>(rect.width()));
  }
}

void BrowserFrames::noteBrokenImage(const GifImage& image) {
  brokenImage_ = true;
  // The broken image was never counted: after 3 shown frames it is frame 4.
  const std::string frame = frameName(frameNumber_ + 1);
  const std::string ending = "; the animation ends before it, as in a browser";
  switch (image.stop) {
    case GifStop::endCode:
    case GifStop::terminatorBeforeEndCode:
      streamWarnings_.push_back(frame + "'s image data ends before its last pixel" + ending);
      return;
    case GifStop::badCode:
    case GifStop::outOfMemory:
      streamWarnings_.push_back(frame + "'s image data is corrupt" + ending);
      return;
    case GifStop::pastBudget:
      streamWarnings_.push_back(frame + "'s image of " + std::to_string(image.width) + "x" +
                                std::to_string(image.height) + " is larger than " +
                                std::to_string(largestPicture) +
                                " pixels, more than a player can show" + ending);
      return;
    case GifStop::cutBlock:
      streamWarnings_.push_back("the GIF ends early, inside " + frame + "'s image data" + ending);
      return;
    default:  // complete; the others end the blocks, not an image
      return;
  }
}

}  // namespace tamrivo::tool
