/*
 * Turns each RGBA canvas from a reader into opaque colours over one background, works out its
 * delay, and can hold the results for replay. CanvasPictures::next() pulls a frame, repaints the
 * picture where the reader reports change, narrows that to the pixels that really differ, then
 * asks FrameTiming for the delay. HeldPictures::keep() copies those differing parts after each
 * such step, and its own next() pastes them back in the same order. Both picture buffers are
 * cumulative, so no frame can be skipped.
 */
#include "tools/rewrite/canvas_pictures.h"

#include <algorithm>

namespace tamrivo::tool {

namespace {

constexpr int longestDelay = 65535;  // what a GIF can write

// The colour a page shows through a pixel of `alpha` over `background`.
std::uint32_t blend(std::uint32_t channel, std::uint32_t alpha, std::uint32_t background) {
  // The two weights add up to 255, so the result stays a channel value; 127 makes the division
  // round to nearest: 100 at alpha 130 over 0 gives 13127 / 255 = 51.
  return (channel * alpha + background * (255 - alpha) + 127) / 255;
}

// What a page shows of an RGBA pixel over the background `behind`: most
// pixels are opaque or transparent, where the blend gives one or the other.
Colour shownOver(const std::uint8_t* pixel, Colour behind) {
  const std::uint32_t alpha = pixel[3];
  if (alpha == 255) return rgb(pixel[0], pixel[1], pixel[2]);
  if (alpha == 0) return behind;
  return rgb(blend(pixel[0], alpha, static_cast<std::uint32_t>(redOf(behind))),
             blend(pixel[1], alpha, static_cast<std::uint32_t>(greenOf(behind))),
             blend(pixel[2], alpha, static_cast<std::uint32_t>(blueOf(behind))));
}

std::int64_t hundredths(std::int64_t milliseconds) { return (milliseconds + 5) / 10; }

}  // namespace

// Rounds the running end times, not each duration, so rounding errors never add up: ends at 25, 50
// and 75 ms round to 3, 5 and 8, giving delays of 3, 2 and 3.
int FrameTiming::next(std::int64_t milliseconds) {
  ++frames_;
  const std::int64_t start = endMilliseconds_;
  endMilliseconds_ += browserMilliseconds(milliseconds);
  std::int64_t delay = hundredths(endMilliseconds_) - hundredths(start);
  delay = std::max<std::int64_t>(delay, minDelay_);
  if (delay > longestDelay) {
    warnings_.push_back("frame " + std::to_string(frames_) + " lasts " +
                        std::to_string(delay / 100) +
                        " s; the player shows it for 655.35 s, the longest a GIF can write");
    delay = longestDelay;
  }
  return static_cast<int>(delay);
}

CanvasPictures::CanvasPictures(CanvasReader& reader, Colour background, int minDelay)
    : reader_(reader),
      background_(background),
      picture_(static_cast<std::size_t>(reader.width()) * reader.height(), background),
      timing_(minDelay) {}

bool CanvasPictures::next() {
  CanvasFrame frame;
  if (!reader_.next(frame)) return false;
  ++frameNumber_;
  show(frame);
  delay_ = timing_.next(frame.milliseconds);
  return true;
}

// Only where the reader says the canvas may have changed: a frame's work
// follows its own size, not the canvas's.
void CanvasPictures::show(const CanvasFrame& frame) {
  const int width = reader_.width();
  const Colour behind = rgb(static_cast<std::uint32_t>(redOf(background_)),
                            static_cast<std::uint32_t>(greenOf(background_)),
                            static_cast<std::uint32_t>(blueOf(background_)));
  const ScreenRect& area = frame.changed;
  changed_ = {};
  for (int y = area.top; y < area.bottom; ++y) {
    // An inverted span marks a line without changes; it stays inverted unless a pixel differs.
    int left = width;
    int right = 0;
    const std::size_t row = static_cast<std::size_t>(y) * width;
    for (int x = area.left; x < area.right; ++x) {
      const Colour colour = shownOver(frame.rgba.data() + (row + x) * 4, behind);
      if (picture_[row + x] == colour) continue;
      picture_[row + x] = colour;
      left = std::min(left, x);
      right = x + 1;
    }
    if (left < right) changed_ = unite(changed_, {left, y, right, y + 1});
  }
}

HeldPictures::HeldPictures(int width, int height, std::size_t budgetBytes)
    : width_(width), height_(height), budget_(budgetBytes / sizeof(Colour)) {}

// The first picture's changes are relative to a background that is not stored here, so it is held
// whole.
ScreenRect HeldPictures::heldRect(int frameNumber, const ScreenRect& changed) const {
  return frameNumber == 1 ? ScreenRect{0, 0, width_, height_} : changed;
}

// Call once per picture, from the first on: next() takes a picture's number from its position in
// frames_.
void HeldPictures::keep(const CanvasPictures& pictures) {
  if (!whole_) return;
  const ScreenRect rect = heldRect(pictures.frameNumber(), pictures.changed());
  const std::size_t area =
      rect.empty() ? 0 : static_cast<std::size_t>(rect.width()) * rect.height();
  // heldPixels_ never exceeds budget_, so this unsigned subtraction cannot wrap.
  if (area > budget_ - heldPixels_) {
    whole_ = false;
    frames_ = {};
    return;
  }
  heldPixels_ += area;
  // A picture without changes still gets an entry, which keeps its delay and the numbering.
  Held& held = frames_.emplace_back(Held{pictures.changed(), pictures.delay(), {}});
  held.pixels.reserve(area);
  const std::span<const Colour> picture = pictures.picture();
  for (int y = rect.top; y < rect.bottom; ++y) {
    const auto row = picture.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    held.pixels.insert(held.pixels.end(), row + rect.left, row + rect.right);
  }
}

bool HeldPictures::next() {
  if (shown_ == frames_.size()) return false;
  if (shown_ == 0) picture_.resize(static_cast<std::size_t>(width_) * height_);
  // Counting up first makes shown_ the frame's number from 1, as heldRect() expects.
  const Held& held = frames_[shown_++];
  const ScreenRect rect = heldRect(static_cast<int>(shown_), held.changed);
  auto from = held.pixels.begin();
  for (int y = rect.top; y < rect.bottom; ++y, from += rect.width()) {
    std::copy(from, from + rect.width(),
              picture_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + rect.left);
  }
  return true;
}

}  // namespace tamrivo::tool
