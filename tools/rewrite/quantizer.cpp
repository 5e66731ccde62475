/*
 * Reduces a list of weighted colours to at most the requested number of palette entries. Boxes are
 * index ranges into one shared colour vector, which splitting reorders in place, so the ranges
 * always tile that vector. Their means become floating-point centres, which refinement moves and
 * only the last stage rounds to whole levels. Rounding can merge centres, so the slots this frees
 * are filled afterwards with colours taken from the input itself.
 */
#include "tools/rewrite/quantizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tamrivo::tool {

namespace {

constexpr std::array<double, 3> channelWeights = {redWeight, greenWeight, blueWeight};
constexpr int refinementRounds = 6;

using Point = std::array<double, 3>;

Point pointOf(const WeightedColour& colour) { return {colour.red, colour.green, colour.blue}; }

// A box of median cut: a range of the colours, with its weighted spread.
struct Box {
  // Half-open: begin is in the box, end is not.
  std::size_t begin, end;
  Point mean{};
  Point spread{};  // weighted squared deviation per channel
  double error = 0;

  // Needs at least one colour and a total weight above zero, since the mean is divided by that
  // weight.
  Box(std::vector<WeightedColour>& colours, std::size_t first, std::size_t last)
      : begin(first), end(last) {
    double weight = 0;
    for (std::size_t i = begin; i < end; ++i) {
      const Point p = pointOf(colours[i]);
      for (int c = 0; c < 3; ++c) mean[c] += p[c] * colours[i].weight;
      weight += colours[i].weight;
    }
    for (double& m : mean) m /= weight;
    for (std::size_t i = begin; i < end; ++i) {
      const Point p = pointOf(colours[i]);
      for (int c = 0; c < 3; ++c) {
        spread[c] += channelWeights[c] * (p[c] - mean[c]) * (p[c] - mean[c]) * colours[i].weight;
      }
    }
    // A single colour gets exactly 0, free of rounding residue, so medianCut never picks a box
    // that split could not divide.
    error = end - begin > 1 ? spread[0] + spread[1] + spread[2] : 0;
  }
};

double channel(const WeightedColour& colour, int c) {
  return c == 0 ? colour.red : c == 1 ? colour.green : colour.blue;
}

// Splits the box at the weighted median of its widest channel.
std::pair<Box, Box> split(std::vector<WeightedColour>& colours, const Box& box) {
  // Among equally wide channels the first wins: red, then green, then blue.
  const int c =
      static_cast<int>(std::max_element(box.spread.begin(), box.spread.end()) - box.spread.begin());
  const auto first = colours.begin() + static_cast<std::ptrdiff_t>(box.begin);
  const auto last = colours.begin() + static_cast<std::ptrdiff_t>(box.end);
  std::sort(first, last, [c](const WeightedColour& a, const WeightedColour& b) {
    return channel(a, c) < channel(b, c);
  });
  double total = 0;
  for (auto it = first; it != last; ++it) total += it->weight;
  double running = 0;
  std::size_t middle = box.begin + 1;
  // Stopping before the last colour leaves at least one for the upper box. Sorted weights 1, 1, 8
  // have half 5: running reaches only 2, so middle ends two past begin and the 8 stands alone.
  for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
    running += colours[i].weight;
    middle = i + 1;
    if (running >= total / 2) break;
  }
  return {Box(colours, box.begin, middle), Box(colours, middle, box.end)};
}

std::vector<Point> medianCut(std::vector<WeightedColour>& colours, int paletteSize) {
  std::vector<Box> boxes{Box(colours, 0, colours.size())};
  while (static_cast<int>(boxes.size()) < paletteSize) {
    const auto worst = std::max_element(
        boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.error < b.error; });
    // No box has any spread left, so the result may hold fewer centres than asked for.
    if (worst->error <= 0) break;
    // Sorts only within this box's range, so the indices of the other boxes stay valid.
    auto [low, high] = split(colours, *worst);
    *worst = low;
    // Must come after the write through worst, because growing the vector can invalidate that
    // iterator.
    boxes.push_back(high);
  }
  std::vector<Point> centres;
  for (const Box& box : boxes) centres.push_back(box.mean);
  return centres;
}

// The nearest centre by weighted squared distance, the first among equals.
// The distance is summed channel by channel, each term at least 0, so a
// centre whose first terms already reach the nearest so far is left there.
std::size_t nearest(const std::vector<Point>& centres, const Point& p) {
  std::size_t best = 0;
  double bestDistance = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const Point& centre = centres[i];
    double d = 0;
    int c = 0;
    for (; c < 3 && d < bestDistance; ++c) {
      d += channelWeights[c] * (centre[c] - p[c]) * (centre[c] - p[c]);
    }
    // All three terms must be in, and the strict comparison keeps the earlier centre on a tie.
    if (c == 3 && d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Moves each centre to the weighted mean of the colours nearest to it.
void refine(const std::vector<WeightedColour>& colours, std::vector<Point>& centres) {
  std::vector<Point> sums(centres.size(), Point{});
  std::vector<double> weights(centres.size(), 0);
  for (const WeightedColour& colour : colours) {
    const Point p = pointOf(colour);
    const std::size_t i = nearest(centres, p);
    for (int c = 0; c < 3; ++c) sums[i][c] += p[c] * colour.weight;
    weights[i] += colour.weight;
  }
  for (std::size_t i = 0; i < centres.size(); ++i) {
    // A centre that no colour chose stays where it is, which also avoids dividing by zero.
    if (weights[i] == 0) continue;
    for (int c = 0; c < 3; ++c) centres[i][c] = sums[i][c] / weights[i];
  }
}

Colour rounded(const Point& p) {
  const auto level = [](double v) {
    // Rounds and clamps while still signed, so that a value below 0 could not wrap round in the
    // unsigned cast.
    return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
  };
  return rgb(level(p[0]), level(p[1]), level(p[2]));
}

// Slots that refinement or rounding left free take, one by one, the colour
// that the palette serves worst, by distance times pixels.
void fillFreeSlots(const std::vector<WeightedColour>& colours, ColourList& palette,
                   int paletteSize) {
  while (static_cast<int>(palette.size()) < paletteSize) {
    double worst = 0;
    Colour worstServed = 0;
    for (const WeightedColour& weighted : colours) {
      const Colour colour = rounded(pointOf(weighted));
      std::int32_t nearestDistance = std::numeric_limits<std::int32_t>::max();
      for (const Colour entry : palette) {
        nearestDistance = std::min(nearestDistance, perceptualDistance(colour, entry));
      }
      // A distance of 4 over 100 pixels costs 400 and goes before a distance of 50 over 5 pixels,
      // which costs 250.
      const double cost = nearestDistance * weighted.weight;
      if (cost > worst) {
        worst = cost;
        worstServed = colour;
      }
    }
    // Without this, the remaining slots would be filled with the initial value of worstServed.
    if (worst == 0) return;
    palette.push_back(worstServed);
  }
}

}  // namespace

// Takes its own copy of the colours because median cut sorts them. The palette has at least one
// entry, even for no colours.
ColourList choosePalette(std::vector<WeightedColour> colours, int paletteSize) {
  if (colours.empty()) return {rgb(0, 0, 0)};
  std::vector<Point> centres = medianCut(colours, paletteSize);
  for (int round = 0; round < refinementRounds; ++round) refine(colours, centres);
  ColourList palette;
  for (const Point& centre : centres) {
    const Colour colour = rounded(centre);
    // Centres at 9.8 and 10.2 in a channel both round to 10; if the other channels agree too, only
    // one entry is kept.
    if (std::find(palette.begin(), palette.end(), colour) == palette.end()) {
      palette.push_back(colour);
    }
  }
  fillFreeSlots(colours, palette, paletteSize);
  return palette;
}

}  // namespace tamrivo::tool
