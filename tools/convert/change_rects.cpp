#include "tools/convert/change_rects.h"

#include <algorithm>
#include <limits>

namespace tamrivo::tool {

namespace {

// What another image costs in the file, counted in carried pixels: its
// control extension, descriptor and data framing take some 20 bytes, and
// carried pixels, much alike, compress to a fraction of a byte each.
constexpr std::int64_t imageCostInPixels = 250;

std::int64_t area(const ScreenRect& rect) {
  return static_cast<std::int64_t>(rect.width()) * rect.height();
}

// Where the pictures differ, line by line and column by column, within one
// rectangle: each line's changed columns and each column's changed lines.
class ChangeMap {
 public:
  ChangeMap(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after, int width,
            const ScreenRect& rect)
      : lines_(static_cast<std::size_t>(rect.height()), ScreenRect{}),
        columns_(static_cast<std::size_t>(rect.width()), ScreenRect{}) {
    for (int y = rect.top; y < rect.bottom; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      for (int x = rect.left; x < rect.right; ++x) {
        if (before[row + static_cast<std::size_t>(x)] == after[row + static_cast<std::size_t>(x)]) {
          continue;
        }
        ScreenRect& line = lines_[static_cast<std::size_t>(y - rect.top)];
        line = unite(line, {x, y, x + 1, y + 1});
        ScreenRect& column = columns_[static_cast<std::size_t>(x - rect.left)];
        column = unite(column, {x, y, x + 1, y + 1});
      }
    }
  }

  // The rectangle around every change.
  ScreenRect bounds() const {
    ScreenRect all;
    for (const ScreenRect& line : lines_) all = unite(all, line);
    return all;
  }

  // The best cut across the lines or the columns: the two rectangles that
  // cover every change with the fewest pixels.
  std::pair<ScreenRect, ScreenRect> bestCut() const {
    auto best = cutAcross(lines_);
    auto columnCut = cutAcross(columns_);
    if (area(columnCut.first) + area(columnCut.second) < area(best.first) + area(best.second)) {
      best = columnCut;
    }
    return best;
  }

 private:
  // Over the lines (or columns) in order: the cut between two of them whose
  // two sides' bounds are smallest together.
  static std::pair<ScreenRect, ScreenRect> cutAcross(const std::vector<ScreenRect>& spans) {
    const std::size_t count = spans.size();
    std::vector<ScreenRect> after(count + 1, ScreenRect{});
    for (std::size_t i = count; i-- > 0;) after[i] = unite(spans[i], after[i + 1]);
    std::pair<ScreenRect, ScreenRect> best{after[0], {}};
    ScreenRect before;
    for (std::size_t i = 1; i < count; ++i) {
      before = unite(before, spans[i - 1]);
      if (before.empty() || after[i].empty()) continue;
      if (area(before) + area(after[i]) < area(best.first) + area(best.second)) {
        best = {before, after[i]};
      }
    }
    return best;
  }

  std::vector<ScreenRect> lines_;
  std::vector<ScreenRect> columns_;
};

}  // namespace

std::vector<ScreenRect> findChanges(std::span<const std::uint8_t> before,
                                    std::span<const std::uint8_t> after, int width,
                                    const ScreenRect& region, int limit) {
  const ScreenRect bounds = ChangeMap(before, after, width, region).bounds();
  if (bounds.empty()) return {};
  std::vector<ScreenRect> rects{bounds};
  // Splits the rectangle whose best cut saves the most, while a cut saves
  // more than another image costs.
  while (static_cast<int>(rects.size()) < limit) {
    std::int64_t bestSaving = imageCostInPixels;
    std::size_t split = rects.size();
    std::pair<ScreenRect, ScreenRect> halves;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const auto cut = ChangeMap(before, after, width, rects[i]).bestCut();
      const std::int64_t saving = area(rects[i]) - area(cut.first) - area(cut.second);
      if (saving > bestSaving) {
        bestSaving = saving;
        split = i;
        halves = cut;
      }
    }
    if (split == rects.size()) break;
    rects[split] = halves.first;
    rects.push_back(halves.second);
  }
  std::sort(rects.begin(), rects.end(), [](const ScreenRect& a, const ScreenRect& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  return rects;
}

}  // namespace tamrivo::tool
