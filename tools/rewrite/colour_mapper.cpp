/*
 * Turns colours into palette indices, for single colours and for whole pictures with dithering. A
 * lookup first tries a table of recent answers and searches the palette on a miss. The ditherer
 * goes through the changed pixels of a region, adds the error its neighbours left, asks the mapper
 * for an index and spreads the new error. It remembers the source colours of the picture before,
 * so one ditherer must get the pictures in order, with the same index buffer each time.
 */
#include "tools/rewrite/colour_mapper.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tamrivo::tool {

namespace {

constexpr std::size_t rememberedSlots = 1 << 16;

// Colours may share a slot; the mask needs a number of slots that is a power of two.
std::size_t slotOf(Colour colour) { return (colour * 2654435761u >> 12) & (rememberedSlots - 1); }

}  // namespace

ColourMapper::ColourMapper(ColourList palette)
    : palette_(std::move(palette)), remembered_(rememberedSlots, {transparentPixel, 0}) {
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    // The index is kept in a byte, so the palette may hold at most 256 entries.
    byGreen_.push_back({greenOf(palette_[i]), palette_[i], static_cast<std::uint8_t>(i)});
  }
  std::stable_sort(byGreen_.begin(), byGreen_.end(),
                   [](const Entry& a, const Entry& b) { return a.green < b.green; });
}

std::uint8_t ColourMapper::indexOf(Colour colour) {
  Remembered& slot = remembered_[slotOf(colour)];
  // A colour that shares the slot replaces the older one, which costs another search later but
  // cannot give a wrong index. Fresh slots hold transparentPixel, which no 0x00RRGGBB colour
  // equals.
  if (slot.colour != colour) slot = {colour, search(colour)};
  return slot.index;
}

// The nearest entry, the lowest index among equally near ones: what a look
// at every entry in order finds. An entry whose green alone is farther than
// the nearest found cannot be nearer, nor can any beyond it.
std::uint8_t ColourMapper::search(Colour colour) const {
  const int green = greenOf(colour);
  std::int32_t bestDistance = std::numeric_limits<std::int32_t>::max();
  std::uint8_t best = 0;
  const auto tooFar = [&](const Entry& entry) {
    const int dg = entry.green - green;
    // Equality is not too far, as an equally near entry may have a lower index. With a best
    // distance of 100, a green 5 away (4 × 25 = 100) is still looked at and one 6 away (144) ends
    // that side.
    return greenWeight * dg * dg > bestDistance;
  };
  const auto consider = [&](const Entry& entry) {
    const std::int32_t d = perceptualDistance(colour, entry.colour);
    if (d < bestDistance || (d == bestDistance && entry.index < best)) {
      bestDistance = d;
      best = entry.index;
    }
  };
  const auto start = std::lower_bound(byGreen_.begin(), byGreen_.end(), green,
                                      [](const Entry& entry, int g) { return entry.green < g; });
  auto up = start;
  auto down = start;
  bool upOpen = true;
  bool downOpen = true;
  // The two sides take turns, so that near entries lower the bound early, and a side once closed
  // stays closed. An empty palette closes both at once and gives index 0.
  while (upOpen || downOpen) {
    upOpen = upOpen && up != byGreen_.end() && !tooFar(*up);
    if (upOpen) consider(*up++);
    downOpen = downOpen && down != byGreen_.begin() && !tooFar(*(down - 1));
    if (downOpen) consider(*--down);
  }
  return best;
}

ChangeDitherer::ChangeDitherer(int width, int height)
    : width_(width), previous_(static_cast<std::size_t>(width) * height, transparentPixel) {}

void ChangeDitherer::map(std::span<const Colour> picture, const ScreenRect& region,
                         ColourMapper& mapper, std::span<std::uint8_t> indices) {
  using Error = std::array<int, 3>;  // sixteenths of a level
  // The two extra cells, one at each end, take the error that falls outside the region, so the
  // spreading needs no test for the edges.
  std::vector<Error> current(static_cast<std::size_t>(region.width()) + 2, Error{});
  std::vector<Error> below(current.size(), Error{});
  for (int y = region.top; y < region.bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    for (int x = region.left; x < region.right; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x);
      const Colour source = picture[at];
      // The index from the earlier picture must still be in `indices`, as nothing is written here.
      if (source == previous_[at]) continue;  // its error is not passed on either
      previous_[at] = source;
      const auto i = static_cast<std::size_t>(x - region.left) + 1;
      int wanted[3] = {redOf(source), greenOf(source), blueOf(source)};
      // The stored error is in sixteenths and the division rounds towards zero: 70 adds 4, and -15
      // adds nothing.
      for (int c = 0; c < 3; ++c) wanted[c] = std::clamp(wanted[c] + current[i][c] / 16, 0, 255);
      const std::uint8_t index = mapper.indexOf(rgb(static_cast<std::uint32_t>(wanted[0]),
                                                    static_cast<std::uint32_t>(wanted[1]),
                                                    static_cast<std::uint32_t>(wanted[2])));
      indices[at] = index;
      const Colour shown = mapper.palette()[index];
      const int got[3] = {redOf(shown), greenOf(shown), blueOf(shown)};
      for (int c = 0; c < 3; ++c) {
        // The weights 7, 3, 5 and 1 add up to 16, so the whole error is handed on. An error of 10
        // leaves 70 to the right and 30, 50 and 10 in the row below.
        const int error = wanted[c] - got[c];
        current[i + 1][c] += error * 7;
        below[i - 1][c] += error * 3;
        below[i][c] += error * 5;
        below[i + 1][c] += error;
      }
    }
    // The row below becomes the current one, and the old cells are cleared before they collect
    // errors for the row after it.
    std::swap(current, below);
    std::fill(below.begin(), below.end(), Error{});
  }
}

}  // namespace tamrivo::tool
