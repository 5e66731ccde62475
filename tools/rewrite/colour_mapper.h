#pragma once
// Palette indices for colours: the nearest palette entry by the perceptual
// distance, remembered for the colours met recently.
#include <cstdint>
#include <span>
#include <vector>

#include "tools/rewrite/browser_canvas.h"
#include "tools/rewrite/colour.h"

namespace tamrivo::tool {

class ColourMapper {
 public:
  explicit ColourMapper(ColourList palette);

  std::uint8_t indexOf(Colour colour);
  const ColourList& palette() const { return palette_; }

 private:
  struct Remembered {
    Colour colour;
    std::uint8_t index;
  };
  struct Entry {
    int green;
    Colour colour;
    std::uint8_t index;
  };
  std::uint8_t search(Colour colour) const;

  ColourList palette_;
  // The palette by green, the channel of the largest weight: a search looks
  // outwards from a colour's green and stops where green alone is too far.
  std::vector<Entry> byGreen_;
  std::vector<Remembered> remembered_;
};

// Maps the pictures of an animation in turn with Floyd-Steinberg error
// diffusion over what changed: a pixel whose colour stays keeps its index,
// so that still areas do not shimmer from one picture to the next.
class ChangeDitherer {
 public:
  ChangeDitherer(int width, int height);

  // Maps the pixels of `region` whose colour differs from the previous
  // picture's into `indices`.
  void map(std::span<const Colour> picture, const ScreenRect& region, ColourMapper& mapper,
           std::span<std::uint8_t> indices);

 private:
  int width_;
  std::vector<Colour> previous_;
};

}  // namespace tamrivo::tool
