#pragma once
// What a browser shows of a GIF, frame by frame: a canvas that starts fully
// transparent; each image drawn through its own colour table, its transparent
// index leaving the canvas as it is, clipped to the logical screen; after the
// image's time its disposal: 2 clears its rectangle to transparent, 3 and 4
// put back what was there before it, anything else keeps it.
#include <algorithm>
#include <span>
#include <vector>

#include "tools/rewrite/colour.h"
#include "tools/rewrite/gif_reader.h"

namespace tamrivo::tool {

// A rectangle on the logical screen, right and bottom exclusive.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool empty() const { return right <= left || bottom <= top; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The smallest rectangle holding both; inline, since cutting changes into
// pieces unites rectangles for every line and column of every frame.
inline ScreenRect unite(const ScreenRect& a, const ScreenRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

class BrowserCanvas {
 public:
  BrowserCanvas(int width, int height);

  // Applies the previous image's disposal, then draws `image` through
  // `table` (the local one, else the global one; none draws black).
  void draw(const GifImage& image, const ColourList* table);
  // What changed on the canvas since the previous picture: the disposed
  // rectangle and the drawn one.
  const ScreenRect& changed() const { return changed_; }
  // The picture now shown, transparent pixels included.
  std::span<const Colour> pixels() const { return canvas_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  ScreenRect clip(const GifImage& image) const;
  void dispose();
  void fill(const ScreenRect& rect, Colour colour);
  void copy(const ScreenRect& rect, std::vector<Colour>& to, const std::vector<Colour>& from);

  int width_;
  int height_;
  std::vector<Colour> canvas_;
  std::vector<Colour> saved_;  // the canvas before an image of disposal 3
  ScreenRect lastRect_;
  int lastDisposal_ = 0;
  ScreenRect changed_;
};

}  // namespace tamrivo::tool
