/*
 * Feeds lines to `emitRow` and takes bytes from `nextDataByte` through a `DecodeState`, which ties
 * a byte source to a target bitmap. A line goes to image row `decodeRow`, stored bottom-up, and
 * `decodeRow` then moves on; after the last row the source is detached, which makes `nextDataByte`
 * give -1. The fixture fills its target with 0xEE, so bytes that were never written can be told
 * from stored pixels. Interlaced order is checked through `emitRow` for chosen heights, and
 * through `nextRowIndex` against a separately written order for heights 1 to 70.
 */
#include "gif/row_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/gif_testing.h"

namespace tamrivo {
namespace {

using testing::Bytes;

// The interlace bit where an image descriptor's packed field has it; 0 stands for sequential rows.
constexpr std::uint32_t interlaced = 0x40;

class RowSink : public ::testing::Test {
 protected:
  // Also runs after the tests whose bitmap has null pixels, so the release must accept those.
  void TearDown() override { releaseBitmap(bitmap); }

  // A target of `width` × `height` whose pixels are all `fill`.
  void makeTarget(std::int32_t width, std::int32_t height, std::uint8_t fill = 0xEE) {
    createBitmap(bitmap, width, height);
    // Covers the padding too, so a write past the width shows.
    std::fill_n(bitmap.pixels, bitmap.stride * height, fill);
    state = DecodeState{&source, &bitmap, 0, 0};
  }

  // Must stay declared before `source`, whose initialiser reads it.
  const Bytes sourceBytes{1, 2, 3};
  GifSubBlockCursor source{sourceBytes, 0};
  IndexedBitmap bitmap{};
  DecodeState state{};
};

struct RowOrderCase {
  std::int32_t height;
  std::uint32_t interlaced;
  std::vector<std::int32_t> rows;  // the image rows that the lines go to, in order
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RowOrderCase& c, std::ostream* out) { *out << "height " << c.height; }

class RowOrder : public RowSink, public ::testing::WithParamInterface<RowOrderCase> {};

TEST_P(RowOrder, EveryRowIsWrittenOnceAndTheSourceDetachesAfterTheLast) {
  const RowOrderCase& c = GetParam();
  makeTarget(1, c.height);
  // Set after `makeTarget`, which resets the state to sequential rows.
  state.decodeInterlaced = c.interlaced;
  std::vector<std::int32_t> rows;
  for (std::int32_t line = 0; line < c.height; ++line) {
    ASSERT_EQ(state.decodeSource, &source) << "detached before line " << line;
    // Read before the call, since `emitRow` moves `decodeRow` on to the next line's row.
    rows.push_back(state.decodeRow);
    // The line's number is its pixel, so a row tells which line reached it; the heights used stay
    // far below the fill of 0xEE.
    const auto pixel = static_cast<std::uint8_t>(line);
    emitRow(state, &pixel, 1);
  }
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(state.decodeSource, nullptr);
  // Line i lands in image row rows[i], which is storage row height - 1 - rows[i].
  for (std::size_t line = 0; line < rows.size(); ++line) {
    EXPECT_EQ(*rowAddress(bitmap, 0, c.height - 1 - rows[line]), line) << "line " << line;
  }
}

// The heights sit where a pass gains its first or next row: 2 is the first with a row in the
// fourth pass, 3 in the third and 5 in the second, while 9 and 17 give the first pass a second and
// a third row.
INSTANTIATE_TEST_SUITE_P(
    Heights, RowOrder,
    ::testing::Values(
        RowOrderCase{1, interlaced, {0}}, RowOrderCase{2, interlaced, {0, 1}},
        RowOrderCase{3, interlaced, {0, 2, 1}}, RowOrderCase{4, interlaced, {0, 2, 1, 3}},
        RowOrderCase{5, interlaced, {0, 4, 2, 1, 3}},
        RowOrderCase{7, interlaced, {0, 4, 2, 6, 1, 3, 5}},
        RowOrderCase{8, interlaced, {0, 4, 2, 6, 1, 3, 5, 7}},
        RowOrderCase{9, interlaced, {0, 8, 4, 2, 6, 1, 3, 5, 7}},
        RowOrderCase{16, interlaced, {0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
        RowOrderCase{17, interlaced, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
        RowOrderCase{3, 0, {0, 1, 2}}),
    [](const auto& param) {
      // Height 3 occurs both ways, and the prefix keeps the two test names distinct, as GoogleTest
      // demands.
      return (param.param.interlaced ? "Interlaced" : "Sequential") +
             std::to_string(param.param.height);
    });

// The four passes written out the textbook way, as an independent oracle.
std::vector<std::int32_t> fourPassOrder(std::int32_t height) {
  std::vector<std::int32_t> rows;
  const std::int32_t starts[] = {0, 4, 2, 1};
  const std::int32_t steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    // For height 9 this gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7. A pass that starts at or
    // past the height adds nothing.
    for (std::int32_t row = starts[pass]; row < height; row += steps[pass]) rows.push_back(row);
  }
  return rows;
}

TEST(InterlacedOrder, FollowsTheFourPassesForEveryHeightUpTo70) {
  const DecodeState state{nullptr, nullptr, 0, interlaced};
  for (std::int32_t height = 1; height <= 70; ++height) {
    std::vector<std::int32_t> rows;
    // A next row at or past the height ends the image, so the loop needs no count of its own.
    for (std::int32_t row = 0; row < height; row = nextRowIndex(state, row, height)) {
      rows.push_back(row);
      // Stops an order that repeats rows, which would otherwise loop for ever.
      ASSERT_LE(rows.size(), static_cast<std::size_t>(height)) << "height " << height;
    }
    EXPECT_EQ(rows, fourPassOrder(height)) << "height " << height;
  }
}

TEST_F(RowSink, CountZeroCopiesNothingButStillAdvancesAndDetaches) {
  makeTarget(2, 1);
  const std::uint8_t line[] = {7, 7};
  emitRow(state, line, 0);
  EXPECT_EQ(bitmap.pixels[0], 0xEE);
  EXPECT_EQ(state.decodeRow, 1);
  EXPECT_EQ(state.decodeSource, nullptr);
}

TEST_F(RowSink, LongerLineStoresExactlyTheWidthAndShorterOneOnlyItsPixels) {
  makeTarget(5, 2);  // stride 8: three bytes of padding per row
  const std::uint8_t line[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Eight pixels for a width of 5: the last three must be dropped, not spill into the padding.
  // This first line is image row 0, hence storage row 1 below.
  emitRow(state, line, 8);
  emitRow(state, line, 2);
  EXPECT_EQ(Bytes(rowAddress(bitmap, 0, 1), rowAddress(bitmap, 0, 1) + 8),
            (Bytes{1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(Bytes(rowAddress(bitmap, 0, 0), rowAddress(bitmap, 0, 0) + 8),
            (Bytes{1, 2, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST_F(RowSink, LinesAfterTheLastRowChangeNothing) {
  makeTarget(1, 1);
  const std::uint8_t first = 1;
  const std::uint8_t extra = 9;
  emitRow(state, &first, 1);
  // The source is already null after the first line, so a second detach would go unseen unless it
  // is put back.
  state.decodeSource = &source;  // to see that no second detach happens
  emitRow(state, &extra, 1);
  EXPECT_EQ(bitmap.pixels[0], 1);
  EXPECT_EQ(state.decodeRow, 1);
  EXPECT_EQ(state.decodeSource, &source);
}

TEST_F(RowSink, WithoutATargetLinesAreIgnored) {
  DecodeState none{&source, nullptr, 0, 0};
  const std::uint8_t line = 1;
  emitRow(none, &line, 1);
  EXPECT_EQ(none.decodeRow, 0);
  EXPECT_EQ(none.decodeSource, &source);
}

TEST_F(RowSink, TargetWithoutPixelsStillCountsRowsAndDetaches) {
  // Sets the size alone, so rows can be counted although there is nowhere to store them.
  initBitmapHeader(bitmap, 2, 2);  // pixels null
  state = DecodeState{&source, &bitmap, 0, 0};
  const std::uint8_t line[] = {1, 2};
  emitRow(state, line, 2);
  EXPECT_EQ(state.decodeRow, 1);
  EXPECT_EQ(state.decodeSource, &source);
  emitRow(state, line, 2);
  EXPECT_EQ(state.decodeSource, nullptr);
}

// Row 0 is already past the end here, so the line must be dropped before anything is stored or
// counted.
TEST_F(RowSink, ImageOfHeightZeroIsNeverWrittenOrDetached) {
  makeTarget(2, 0);
  const std::uint8_t line[] = {1, 2};
  emitRow(state, line, 2);
  EXPECT_EQ(state.decodeRow, 0);
  EXPECT_EQ(state.decodeSource, &source);
}

// `nextDataByte` takes the bytes as they are, without treating the first as a sub-block length.
TEST_F(RowSink, ByteSourceGivesBytesThenMinusOneWithoutMoving) {
  makeTarget(1, 1);
  EXPECT_EQ(nextDataByte(state), 1);
  EXPECT_EQ(nextDataByte(state), 2);
  EXPECT_EQ(nextDataByte(state), 3);
  EXPECT_EQ(nextDataByte(state), -1);
  EXPECT_EQ(source.at, 3u);
}

TEST_F(RowSink, DetachedSourceGivesMinusOneAlthoughBytesRemain) {
  makeTarget(1, 1);
  const std::uint8_t line = 0;
  emitRow(state, &line, 1);
  EXPECT_EQ(nextDataByte(state), -1);
  EXPECT_EQ(source.at, 0u);
}

// The decoder takes its data a sub-block at a time from the source's cursor:
// each sub-block where it lies, until the stream's end.
TEST_F(RowSink, SubBlocksComeWhereTheyLieUntilTheDataEnds) {
  const struct {
    const char* what;
    Bytes stream;
    std::vector<int> sizes;  // of the whole sub-blocks given, the terminator as 0
    std::size_t stopsAt;     // where the source stands after the first sub-block not whole
  } cases[] = {
      {"two sub-blocks and the terminator", {2, 7, 8, 1, 9, 0}, {2, 1, 0}, 6},
      {"a sub-block that the stream cuts", {2, 7, 8, 3, 9}, {2}, 5},
      {"no length byte", {}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GifSubBlockCursor fresh{c.stream, 0};
    std::vector<int> sizes;
    for (;;) {
      // Noted before the call moves the cursor, because the data must begin one byte after its
      // length byte.
      const std::size_t lengthAt = fresh.at;
      const std::uint8_t* bytes = nullptr;
      const int size = fresh.nextData(bytes);
      // The terminator gives 0 and is recorded; a negative size alone ends the walk. In the first
      // case the cursor stands at 0, 3 and 5 before the sizes 2, 1 and 0, then at 6, where the
      // stream ends.
      if (size < 0) break;
      sizes.push_back(size);
      EXPECT_EQ(bytes, c.stream.data() + lengthAt + 1) << "read where it lies";
    }
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(fresh.at, c.stopsAt);
    // The cursor is used up by now, so reading on through a decode state must give no byte either.
    DecodeState from{&fresh, nullptr, 0, 0};
    EXPECT_EQ(nextDataByte(from), -1);
  }
}

}  // namespace
}  // namespace tamrivo
