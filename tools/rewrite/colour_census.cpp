/*
 * Counts pixels by colour, first in a hash table with one entry a colour and, once a 16385th
 * colour turns up, in a histogram of coarse bins. add() cuts the pixels into runs of one colour
 * and addRun() sends each run to whichever store is in use. The switch happens once and carries
 * the earlier counts over, so no pixel is lost. weightedColours() reads either store, while
 * exactColours() finds colours only in the hash table.
 */
#include "tools/rewrite/colour_census.h"

#include <algorithm>

namespace tamrivo::tool {

namespace {

constexpr int binBits = 6;  // per channel
// Six bits a channel make 2^18 = 262144 bins, each for 4 × 4 × 4 neighbouring colours.
constexpr std::size_t binCount = std::size_t{1} << (3 * binBits);
constexpr std::size_t paletteColours = 256;
// Colours counted one by one: the quantiser weighs each against every
// palette entry, so their number bounds its work.
constexpr std::size_t maxExactColours = 16384;

std::size_t binOf(Colour colour) {
  constexpr int drop = 8 - binBits;
  // 0x80FF03 has the channels 128, 255 and 3, which become 32, 63 and 0, so its bin is 32 × 4096 +
  // 63 × 64 + 0 = 135104.
  return static_cast<std::size_t>(redOf(colour) >> drop) << (2 * binBits) |
         static_cast<std::size_t>(greenOf(colour) >> drop) << binBits |
         static_cast<std::size_t>(blueOf(colour) >> drop);
}

std::size_t slotOf(Colour colour, std::size_t slots) {
  // The mask works only for a number of slots that is a power of two. The shift drops the
  // product's lowest bits, which depend on the low bits of blue alone.
  return (colour * 2654435761u >> 8) & (slots - 1);
}

}  // namespace

struct ColourCensus::Bin {
  // Sums rather than means, so that adding a run stays exact and the division waits until the end.
  std::uint64_t count, red, green, blue;
};

ColourCensus::ColourCensus() : exact_(exactSlots, Counted{transparentPixel, 0}) {}

// Defined here because deleting the bins needs the complete Bin.
ColourCensus::~ColourCensus() = default;

bool ColourCensus::exact() const { return !histogram_ && exactCount_ <= paletteColours; }

void ColourCensus::add(std::span<const Colour> pixels) {
  std::size_t at = 0;
  while (at < pixels.size()) {
    const Colour colour = pixels[at];
    std::size_t end = at + 1;
    while (end < pixels.size() && pixels[end] == colour) ++end;
    addRun(colour, end - at);
    at = end;
  }
}

void ColourCensus::addRun(Colour colour, std::uint64_t count) {
  if (histogram_) return addToHistogram(colour, count);
  // The probe ends because at most half of the slots are ever filled, so an empty one lies ahead.
  for (std::size_t slot = slotOf(colour, exactSlots);; slot = (slot + 1) % exactSlots) {
    Counted& entry = exact_[slot];
    if (entry.colour == colour) {
      entry.count += count;
      return;
    }
    if (entry.colour != transparentPixel) continue;
    // An empty slot proves that the colour is new. The limit is tested only here, so colours
    // already in a full table go on being counted.
    if (exactCount_ == maxExactColours) break;
    entry = {colour, count};
    ++exactCount_;
    return;
  }
  startHistogram();
  addToHistogram(colour, count);
}

void ColourCensus::startHistogram() {
  histogram_ = std::make_unique<Bin[]>(binCount);
  for (const Counted& entry : exact_) {
    if (entry.colour != transparentPixel) addToHistogram(entry.colour, entry.count);
  }
  // From here on exact_ has no slots, so addRun() must look at histogram_ before it probes.
  exact_.clear();
}

void ColourCensus::addToHistogram(Colour colour, std::uint64_t count) {
  Bin& bin = histogram_[binOf(colour)];
  bin.count += count;
  bin.red += count * static_cast<std::uint64_t>(redOf(colour));
  bin.green += count * static_cast<std::uint64_t>(greenOf(colour));
  bin.blue += count * static_cast<std::uint64_t>(blueOf(colour));
}

ColourList ColourCensus::exactColours() const {
  std::vector<Counted> used;
  for (const Counted& entry : exact_) {
    if (entry.colour != transparentPixel) used.push_back(entry);
  }
  std::sort(used.begin(), used.end(), [](const Counted& a, const Counted& b) {
    // Equal counts go by colour value, so the order does not depend on the slots.
    return a.count != b.count ? a.count > b.count : a.colour < b.colour;
  });
  ColourList colours;
  for (const Counted& entry : used) colours.push_back(entry.colour);
  return colours;
}

std::vector<WeightedColour> ColourCensus::weightedColours() const {
  std::vector<WeightedColour> colours;
  if (!histogram_) {
    for (const Counted& entry : exact_) {
      if (entry.colour == transparentPixel) continue;
      colours.push_back(
          {static_cast<double>(redOf(entry.colour)), static_cast<double>(greenOf(entry.colour)),
           static_cast<double>(blueOf(entry.colour)), static_cast<double>(entry.count)});
    }
    return colours;
  }
  for (std::size_t i = 0; i < binCount; ++i) {
    const Bin& bin = histogram_[i];
    if (bin.count == 0) continue;
    // Three pixels of red 100 and one of red 103 share a bin and give a mean red of 403 / 4 =
    // 100.75.
    const auto count = static_cast<double>(bin.count);
    colours.push_back({static_cast<double>(bin.red) / count, static_cast<double>(bin.green) / count,
                       static_cast<double>(bin.blue) / count, count});
  }
  return colours;
}

}  // namespace tamrivo::tool
