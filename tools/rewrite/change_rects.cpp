#include "tools/rewrite/change_rects.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tamrivo::tool {

namespace {

// What another image costs in the file, counted in carried pixels: its
// control extension, descriptor and data framing take some 20 bytes, and
// carried pixels, much alike, compress to a fraction of a byte each.
constexpr std::int64_t imageCostInPixels = 250;

std::int64_t area(const ScreenRect& rect) {
  return static_cast<std::int64_t>(rect.width()) * rect.height();
}

// Changed pixels side by side on one line.
struct Run {
  int y, left, right;
};

// The changed pixels inside one rectangle, as runs in line order.
struct Piece {
  std::vector<Run> runs;
  ScreenRect bounds;
  std::int64_t changed = 0;
};

Piece pieceOf(std::vector<Run> runs) {
  Piece piece{std::move(runs), {}, 0};
  for (const Run& run : piece.runs) {
    piece.bounds = unite(piece.bounds, {run.left, run.y, run.right, run.y + 1});
    piece.changed += run.right - run.left;
  }
  return piece;
}

// The first place in [from, to) where the lines differ, or `to`; eight
// pixels at a time through the long still stretches.
int firstDifference(const std::uint8_t* a, const std::uint8_t* b, int from, int to) {
  for (; from + 8 <= to; from += 8) {
    std::uint64_t wordA, wordB;
    std::memcpy(&wordA, a + from, 8);
    std::memcpy(&wordB, b + from, 8);
    if (wordA != wordB) break;
  }
  while (from < to && a[from] == b[from]) ++from;
  return from;
}

std::vector<Run> changedRuns(std::span<const std::uint8_t> before,
                             std::span<const std::uint8_t> after, int width,
                             const ScreenRect& region) {
  std::vector<Run> runs;
  for (int y = region.top; y < region.bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    const std::uint8_t* a = before.data() + row;
    const std::uint8_t* b = after.data() + row;
    for (int x = firstDifference(a, b, region.left, region.right); x < region.right;
         x = firstDifference(a, b, x, region.right)) {
      const int left = x;
      while (x < region.right && a[x] != b[x]) ++x;
      runs.push_back({y, left, x});
    }
  }
  return runs;
}

// Where a piece is cut in two, and what each side holds.
struct Cut {
  bool acrossLines = true;
  int at = 0;  // the first line or column of the second side
  std::int64_t saving = 0;
};

// The lines (or columns) of a piece: each one's changes bounded, and counted.
struct Spans {
  std::vector<ScreenRect> bounds;
  std::vector<std::int64_t> changed;
  explicit Spans(int count) : bounds(static_cast<std::size_t>(count)), changed(bounds.size(), 0) {}
};

Spans lineSpans(const Piece& piece) {
  Spans lines(piece.bounds.height());
  for (const Run& run : piece.runs) {
    const auto i = static_cast<std::size_t>(run.y - piece.bounds.top);
    lines.bounds[i] = unite(lines.bounds[i], {run.left, run.y, run.right, run.y + 1});
    lines.changed[i] += run.right - run.left;
  }
  return lines;
}

// Marks columns once each: `next` skips the columns already marked.
class ColumnMarks {
 public:
  explicit ColumnMarks(int count) : next_(static_cast<std::size_t>(count) + 1) {
    for (std::size_t i = 0; i < next_.size(); ++i) next_[i] = static_cast<int>(i);
  }
  // The first unmarked column at or after `column`.
  int find(int column) {
    int root = column;
    while (next_[static_cast<std::size_t>(root)] != root)
      root = next_[static_cast<std::size_t>(root)];
    while (next_[static_cast<std::size_t>(column)] != root) {
      column = std::exchange(next_[static_cast<std::size_t>(column)], root);
    }
    return root;
  }
  void mark(int column) { next_[static_cast<std::size_t>(column)] = column + 1; }

 private:
  std::vector<int> next_;
};

// Each column's highest and lowest changed line, each column marked once
// from the top and once from the bottom, so that the work follows the runs.
Spans columnSpans(const Piece& piece) {
  const int left = piece.bounds.left;
  const int count = piece.bounds.width();
  Spans columns(count);
  std::vector<std::int64_t> steps(static_cast<std::size_t>(count) + 1, 0);
  ColumnMarks fromTop(count);
  for (const Run& run : piece.runs) {
    ++steps[static_cast<std::size_t>(run.left - left)];
    --steps[static_cast<std::size_t>(run.right - left)];
    for (int x = fromTop.find(run.left - left); x < run.right - left; x = fromTop.find(x + 1)) {
      columns.bounds[static_cast<std::size_t>(x)] = {left + x, run.y, left + x + 1, 0};
      fromTop.mark(x);
    }
  }
  ColumnMarks fromBottom(count);
  for (auto run = piece.runs.rbegin(); run != piece.runs.rend(); ++run) {
    for (int x = fromBottom.find(run->left - left); x < run->right - left;
         x = fromBottom.find(x + 1)) {
      columns.bounds[static_cast<std::size_t>(x)].bottom = run->y + 1;
      fromBottom.mark(x);
    }
  }
  std::int64_t lines = 0;
  for (std::size_t x = 0; x < columns.changed.size(); ++x) {
    lines += steps[x];
    columns.changed[x] = lines;
  }
  return columns;
}

// The cut between two of the spans in order whose sides' bounds are
// smallest together, where the larger side keeps at least `keep` changed
// pixels.
Cut cutAcross(const Spans& spans, const ScreenRect& bounds, bool acrossLines, std::int64_t keep) {
  const std::size_t count = spans.bounds.size();
  std::vector<ScreenRect> after(count + 1, ScreenRect{});
  std::vector<std::int64_t> changedAfter(count + 1, 0);
  for (std::size_t i = count; i-- > 0;) {
    after[i] = unite(spans.bounds[i], after[i + 1]);
    changedAfter[i] = spans.changed[i] + changedAfter[i + 1];
  }
  Cut best{acrossLines, 0, 0};
  ScreenRect before;
  std::int64_t changedBefore = 0;
  for (std::size_t i = 1; i < count; ++i) {
    before = unite(before, spans.bounds[i - 1]);
    changedBefore += spans.changed[i - 1];
    if (before.empty() || after[i].empty()) continue;
    if (std::max(changedBefore, changedAfter[i]) < keep) continue;
    const std::int64_t saving = area(bounds) - area(before) - area(after[i]);
    if (saving > best.saving) {
      best = {acrossLines, (acrossLines ? bounds.top : bounds.left) + static_cast<int>(i), saving};
    }
  }
  return best;
}

Cut bestCut(const Piece& piece, std::int64_t keep) {
  const Cut lines = cutAcross(lineSpans(piece), piece.bounds, true, keep);
  const Cut columns = cutAcross(columnSpans(piece), piece.bounds, false, keep);
  return columns.saving > lines.saving ? columns : lines;
}

std::pair<Piece, Piece> split(const Piece& piece, const Cut& cut) {
  std::vector<Run> first;
  std::vector<Run> second;
  for (const Run& run : piece.runs) {
    if (cut.acrossLines) {
      (run.y < cut.at ? first : second).push_back(run);
      continue;
    }
    if (run.left < cut.at) first.push_back({run.y, run.left, std::min(run.right, cut.at)});
    if (run.right > cut.at) second.push_back({run.y, std::max(run.left, cut.at), run.right});
  }
  return {pieceOf(std::move(first)), pieceOf(std::move(second))};
}

// The pieces so far and the best cut of each. The piece with most changed
// pixels is drawn first, so only its cuts can make the partial pictures
// miss more.
class Pieces {
 public:
  Pieces(Piece whole, std::int64_t missedPixels) : keep_(whole.changed - missedPixels) {
    pieces_.push_back(std::move(whole));
    cuts_.push_back({});
    keptFor_.push_back(-1);
    recutLargest();
  }

  // Makes the cut that saves most; false when none saves more than an
  // image costs.
  bool cutOnce() {
    const auto best = std::max_element(
        cuts_.begin(), cuts_.end(), [](const Cut& a, const Cut& b) { return a.saving < b.saving; });
    if (best->saving <= imageCostInPixels) return false;
    const auto at = static_cast<std::size_t>(best - cuts_.begin());
    auto [first, second] = split(pieces_[at], *best);
    pieces_[at] = std::move(first);
    pieces_.push_back(std::move(second));
    cuts_.push_back({});
    keptFor_[at] = -1;
    keptFor_.push_back(-1);
    recut(at, 0);
    recut(pieces_.size() - 1, 0);
    recutLargest();
    return true;
  }

  int count() const { return static_cast<int>(pieces_.size()); }

  std::vector<ScreenRect> inDrawingOrder() {
    std::sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) {
      if (a.changed != b.changed) return a.changed > b.changed;
      return a.bounds.top != b.bounds.top ? a.bounds.top < b.bounds.top
                                          : a.bounds.left < b.bounds.left;
    });
    std::vector<ScreenRect> rects;
    for (const Piece& piece : pieces_) rects.push_back(piece.bounds);
    return rects;
  }

 private:
  void recutLargest() {
    std::size_t largest = 0;
    std::int64_t others = 0;  // the most changed pixels in another piece
    for (std::size_t i = 1; i < pieces_.size(); ++i) {
      if (pieces_[i].changed > pieces_[largest].changed) largest = i;
    }
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
      if (i != largest) others = std::max(others, pieces_[i].changed);
    }
    recut(largest, others >= keep_ ? 0 : keep_);
  }

  // A piece's cut depends on the piece and on what its larger side keeps.
  void recut(std::size_t i, std::int64_t keep) {
    if (keptFor_[i] == keep) return;
    cuts_[i] = bestCut(pieces_[i], keep);
    keptFor_[i] = keep;
  }

  std::int64_t keep_;  // changed pixels that the first piece must hold
  std::vector<Piece> pieces_;
  std::vector<Cut> cuts_;
  std::vector<std::int64_t> keptFor_;  // the keep of each cut; -1 before the first
};

}  // namespace

std::vector<ScreenRect> findChanges(std::span<const std::uint8_t> before,
                                    std::span<const std::uint8_t> after, int width,
                                    const ScreenRect& region, const ChangeLimits& limits) {
  Piece whole = pieceOf(changedRuns(before, after, width, region));
  if (whole.changed == 0) return {};
  Pieces pieces(std::move(whole), limits.missedPixels);
  while (pieces.count() < limits.images && pieces.cutOnce()) {
  }
  return pieces.inDrawingOrder();
}

}  // namespace tamrivo::tool
