#pragma once
// One palette for a whole animation: median cut over the counted colours,
// then a few rounds of k-means, both weighted by how many pixels use each
// colour and measured with the perceptual distance.
#include <vector>

#include "tools/rewrite/colour.h"
#include "tools/rewrite/colour_census.h"

namespace tamrivo::tool {

ColourList choosePalette(std::vector<WeightedColour> colours, int paletteSize);

}  // namespace tamrivo::tool
