#include "tools/convert/change_rects.h"

#include <algorithm>

namespace tamrivo::tool {

namespace {

// What another image costs in the file, in pixels carried instead: its
// graphic control extension, descriptor and the start and end of its data.
constexpr std::int64_t imageCostInPixels = 40;

std::int64_t area(const ScreenRect& rect) {
  return static_cast<std::int64_t>(rect.width()) * rect.height();
}

// The changed columns of line y within region, as a rectangle one line high;
// empty when the line is unchanged.
ScreenRect changedSpan(const std::uint8_t* before, const std::uint8_t* after, int y,
                       const ScreenRect& region) {
  int left = region.left;
  while (left < region.right && before[left] == after[left]) ++left;
  if (left == region.right) return {};
  int right = region.right;
  while (before[right - 1] == after[right - 1]) --right;
  return {left, y, right, y + 1};
}

// Bands of consecutive changed lines.
std::vector<ScreenRect> changedBands(std::span<const std::uint8_t> before,
                                     std::span<const std::uint8_t> after, int width,
                                     const ScreenRect& region) {
  std::vector<ScreenRect> bands;
  bool extending = false;
  for (int y = region.top; y < region.bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    const ScreenRect line = changedSpan(before.data() + row, after.data() + row, y, region);
    if (line.empty()) {
      extending = false;
    } else if (extending) {
      bands.back() = unite(bands.back(), line);
    } else {
      bands.push_back(line);
      extending = true;
    }
  }
  return bands;
}

// The pixels that joining bands i and i + 1 would carry for nothing, less
// the cost of the image that it saves.
std::int64_t joiningCost(const std::vector<ScreenRect>& bands, std::size_t i) {
  return area(unite(bands[i], bands[i + 1])) - area(bands[i]) - area(bands[i + 1]) -
         imageCostInPixels;
}

}  // namespace

std::vector<ScreenRect> findChanges(std::span<const std::uint8_t> before,
                                    std::span<const std::uint8_t> after, int width,
                                    const ScreenRect& region, int limit) {
  std::vector<ScreenRect> bands = changedBands(before, after, width, region);
  while (bands.size() > 1) {
    std::size_t cheapest = 0;
    for (std::size_t i = 1; i + 1 < bands.size(); ++i) {
      if (joiningCost(bands, i) < joiningCost(bands, cheapest)) cheapest = i;
    }
    if (joiningCost(bands, cheapest) > 0 && bands.size() <= static_cast<std::size_t>(limit)) break;
    bands[cheapest] = unite(bands[cheapest], bands[cheapest + 1]);
    bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(cheapest) + 1);
  }
  return bands;
}

}  // namespace tamrivo::tool
