#pragma once
// Counts the colours of every picture of an animation: exactly while there
// are few enough for the quantiser to weigh each one, then in a histogram.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tools/rewrite/colour.h"

namespace tamrivo::tool {

// A colour of the histogram: the mean of the pixels it stands for.
struct WeightedColour {
  double red, green, blue;
  double weight;  // pixels
};

class ColourCensus {
 public:
  ColourCensus();
  ~ColourCensus();
  ColourCensus(const ColourCensus&) = delete;
  ColourCensus& operator=(const ColourCensus&) = delete;

  void add(std::span<const Colour> pixels);
  // At most 256 colours so far: a palette can hold them all.
  bool exact() const;
  // The colours counted so far, most used first; only while exact().
  ColourList exactColours() const;
  // Every counted colour: each one itself while there are few, else merged
  // into bins of nearby colours.
  std::vector<WeightedColour> weightedColours() const;

 private:
  struct Counted {
    Colour colour;
    std::uint64_t count;
  };
  struct Bin;

  void addRun(Colour colour, std::uint64_t count);
  void addToHistogram(Colour colour, std::uint64_t count);
  void startHistogram();

  static constexpr std::size_t exactSlots = 32768;  // twice the most colours counted exactly
  std::vector<Counted> exact_;  // open addressing, empty slots hold transparentPixel
  std::size_t exactCount_ = 0;
  std::unique_ptr<Bin[]> histogram_;
};

}  // namespace tamrivo::tool
