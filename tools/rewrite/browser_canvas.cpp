#include "tools/rewrite/browser_canvas.h"

#include <algorithm>

namespace tamrivo::tool {

namespace {

constexpr int disposalToBackground = 2;
constexpr int disposalToPrevious = 3;
constexpr Colour noTableColour = rgb(0, 0, 0);

// Browsers read disposal 4 as 3: some writers set the field's third bit for
// restore-previous. The other values above 3 keep the image, as 0 and 1 do.
int browserDisposal(int written) { return written == 4 ? disposalToPrevious : written; }

}  // namespace

BrowserCanvas::BrowserCanvas(int width, int height)
    : width_(width),
      height_(height),
      canvas_(static_cast<std::size_t>(width) * height, transparentPixel) {}

ScreenRect BrowserCanvas::clip(const GifImage& image) const {
  // An image wholly outside comes out empty: on a canvas 100 wide, left 120 and width 30 give left
  // 100 and right 100. Only the far sides are clamped, so left and top must not be negative.
  return {std::min(image.left, width_), std::min(image.top, height_),
          std::min(image.left + image.width, width_), std::min(image.top + image.height, height_)};
}

void BrowserCanvas::fill(const ScreenRect& rect, Colour colour) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    Colour* row = canvas_.data() + static_cast<std::size_t>(y) * width_;
    std::fill(row + rect.left, row + rect.right, colour);
  }
}

void BrowserCanvas::copy(const ScreenRect& rect, std::vector<Colour>& to,
                         const std::vector<Colour>& from) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * width_ + rect.left;
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(start), rect.width(),
                to.begin() + static_cast<std::ptrdiff_t>(start));
  }
}

void BrowserCanvas::dispose() {
  if (lastRect_.empty()) return;
  if (lastDisposal_ == disposalToBackground) {
    fill(lastRect_, transparentPixel);
  } else if (lastDisposal_ == disposalToPrevious) {
    copy(lastRect_, canvas_, saved_);
  } else {
    return;
  }
  changed_ = lastRect_;
}

void BrowserCanvas::draw(const GifImage& image, const ColourList* table) {
  changed_ = {};
  dispose();
  const ScreenRect rect = clip(image);
  // Remembered even when empty, or the next dispose() would act on an older image's rectangle
  // again.
  lastRect_ = rect;
  lastDisposal_ = browserDisposal(image.disposal);
  if (rect.empty()) return;
  if (lastDisposal_ == disposalToPrevious) {
    if (saved_.empty()) saved_.resize(canvas_.size());
    // This has to stand between dispose() and the painting: what is put back later is the canvas
    // without the previous image's leftovers and without this image. Outside the rectangle saved_
    // may be stale.
    copy(rect, saved_, canvas_);
  }
  // With all 256 entries filled, any pixel byte is a valid index: with a table of 4 colours, index
  // 7 draws black.
  Colour colours[256];
  for (int i = 0; i < 256; ++i) {
    const bool inTable = table != nullptr && static_cast<std::size_t>(i) < table->size();
    colours[i] = inTable ? (*table)[static_cast<std::size_t>(i)] : noTableColour;
  }
  const int transparent = image.transparentIndex;
  for (int y = rect.top; y < rect.bottom; ++y) {
    const int line = y - image.top;
    if (!image.rowDecoded[static_cast<std::size_t>(line)]) continue;
    const std::uint8_t* from = image.pixels.line(line) + (rect.left - image.left);
    Colour* to = canvas_.data() + static_cast<std::size_t>(y) * width_ + rect.left;
    for (int x = 0; x < rect.width(); ++x) {
      if (from[x] != transparent) to[x] = colours[from[x]];
    }
  }
  // The whole clipped rectangle counts, also where transparent pixels or undecoded lines left the
  // canvas alone.
  changed_ = unite(changed_, rect);
}

}  // namespace tamrivo::tool
