#pragma once
// Palette indices for colours: the nearest palette entry by the perceptual
// distance, remembered for the colours met recently.
#include <cstdint>
#include <span>
#include <vector>

#include "tools/convert/colour.h"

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
  std::uint8_t search(Colour colour) const;

  ColourList palette_;
  std::vector<Remembered> remembered_;
};

// Maps a picture with Floyd-Steinberg error diffusion.
void mapDithered(std::span<const Colour> picture, int width, ColourMapper& mapper,
                 std::span<std::uint8_t> indices);

}  // namespace tamrivo::tool
