#include "gif/lzw_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "support/gif_testing.h"

namespace tamrivo {
namespace {

using testing::Bytes;

constexpr std::uint8_t unwritten = 0xEE;  // no test picture uses this index

// Packs codes least significant bit first into data sub-blocks, as an
// encoder does; each code is given with the width it is read at.
class CodeStream {
 public:
  explicit CodeStream(int minCodeSize) : minCodeSize_(minCodeSize) {}

  CodeStream& code(int value, int width) {
    for (int bit = 0; bit < width; ++bit, ++bitCount_) {
      if (bitCount_ % 8 == 0) packed_.push_back(0);
      packed_.back() |= static_cast<std::uint8_t>(((value >> bit) & 1) << (bitCount_ % 8));
    }
    return *this;
  }

  // The minimum code size byte, sub-blocks of up to 255 bytes, the terminator.
  Bytes data() const {
    Bytes out{static_cast<std::uint8_t>(minCodeSize_)};
    for (std::size_t at = 0; at < packed_.size(); at += 255) {
      const std::size_t length = std::min<std::size_t>(255, packed_.size() - at);
      out.push_back(static_cast<std::uint8_t>(length));
      out.insert(out.end(), packed_.begin() + static_cast<std::ptrdiff_t>(at),
                 packed_.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    out.push_back(0);
    return out;
  }

 private:
  int minCodeSize_;
  int bitCount_ = 0;
  Bytes packed_;
};

struct Decoded {
  GifStop result;
  std::vector<Bytes> lines;  // each line as the row sink got it, `count` pixels long
  std::int32_t bytesRead;
};

// Decodes `stream` into a target wider than any line, whose pixels start
// `unwritten`, so every line shows how many pixels it had.
Decoded decode(LzwDecoder& decoder, const Bytes& stream, std::int32_t lineWidth,
               std::int32_t maxLines = 8, GifReadOptions options = {}) {
  GifSubBlockCursor source{stream, 0};
  IndexedBitmap target{};
  createBitmap(target, std::max(lineWidth, 8) + 1, maxLines);
  std::fill_n(target.pixels, target.stride * maxLines, unwritten);
  DecodeState state{&source, &target, 0, 0};
  Decoded decoded{decodeImageData(decoder, state, lineWidth, options),
                  {},
                  static_cast<std::int32_t>(source.at)};
  for (std::int32_t row = 0; row < state.decodeRow; ++row) {
    const std::uint8_t* line = rowAddress(target, 0, maxLines - 1 - row);
    decoded.lines.emplace_back(line, std::find(line, line + target.width, unwritten));
  }
  releaseBitmap(target);
  return decoded;
}

// On a decoder as the parser has one, not value-initialised, over memory
// that held other bytes: no result may depend on them.
Decoded decode(const Bytes& stream, std::int32_t lineWidth, std::int32_t maxLines = 8,
               GifReadOptions options = {}) {
  const auto storage = std::make_unique<std::byte[]>(sizeof(LzwDecoder));
  std::memset(storage.get(), 0xA5, sizeof(LzwDecoder));
  LzwDecoder* decoder = new (storage.get()) LzwDecoder;
  return decode(*decoder, stream, lineWidth, maxLines, options);
}

struct StreamCase {
  const char* name;
  Bytes stream;
  std::int32_t lineWidth;
  std::vector<Bytes> lines;
  GifStop result;
  std::int32_t bytesRead;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class ExampleStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ExampleStreams, GiveTheseLinesAndResult) {
  const StreamCase& c = GetParam();
  const Decoded decoded = decode(c.stream, c.lineWidth);
  EXPECT_EQ(decoded.lines, c.lines);
  EXPECT_EQ(decoded.result, c.result);
  EXPECT_EQ(decoded.bytesRead, c.bytesRead);
}

// Clear 4, 0, 6 and 0 at 3 bits; the end code 5 at 4 bits, because entry 7
// was made just before it; the block terminator is left unread.
const Bytes clear0Code6Then0 = {0x02, 0x02, 0x84, 0x51, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Lzw, ExampleStreams,
    ::testing::Values(
        StreamCase{"TwoLinesOfTwo", clear0Code6Then0, 2, {{0, 0}, {0, 0}}, GifStop::endCode, 4},
        StreamCase{"LineOfThreeThenPartialLineOfOne",
                   clear0Code6Then0,
                   3,
                   {{0, 0, 0}, {0}},
                   GifStop::endCode,
                   4},
        StreamCase{"OneLineOfFour", clear0Code6Then0, 4, {{0, 0, 0, 0}}, GifStop::endCode, 4},
        // Clear, 0, then 7 beyond nextFreeSlot 6, decoded like 6; end.
        StreamCase{"CodeBeyondNextFreeSlot",
                   {0x02, 0x02, 0xC4, 0x0B, 0x00},
                   4,
                   {{0, 0, 0}},
                   GifStop::endCode,
                   4},
        // Clear, 0, 6, 0 and no end code: the stream ends, the fourth pixel is dropped.
        StreamCase{"NoEndCode", {0x02, 0x02, 0x84, 0x01}, 3, {{0, 0, 0}}, GifStop::cutBlock, 4},
        StreamCase{"ClearClearEnd", {0x02, 0x02, 0x64, 0x01, 0x00}, 4, {}, GifStop::endCode, 4},
        // 1 and 1 at 3 bits with no clear code first, then the end code at 4 bits.
        StreamCase{
            "NoClearCodeFirst", {0x02, 0x02, 0x49, 0x01, 0x00}, 4, {{1, 1}}, GifStop::endCode, 4},
        // 1, then 6 and the end code at 3 bits with no clear code first: the
        // first code makes no entry, so 6 is 1 followed by its first pixel.
        StreamCase{"NoClearCodeFirstThenTableCode",
                   {0x02, 0x02, 0x71, 0x01, 0x00},
                   3,
                   {{1, 1, 1}},
                   GifStop::endCode,
                   4},
        StreamCase{"MinCodeSizeOne", {0x01, 0x02, 0x84, 0x51, 0x00}, 2, {}, GifStop::badCode, 1},
        StreamCase{"MinCodeSizeTen", {0x0A, 0x02, 0x84, 0x51, 0x00}, 2, {}, GifStop::badCode, 1},
        StreamCase{"EmptyStream", {}, 2, {}, GifStop::cutBlock, 0},
        // Code width 8: the one data byte is the clear code 128; the next code
        // needs a sub-block that is not there.
        StreamCase{"DataEndsRightAfterClearCode", {0x07, 0x01, 0x80}, 1, {}, GifStop::cutBlock, 3},
        // Clear, 0, then the data's terminator where the next bits should be;
        // the byte after it is not read.
        StreamCase{"TerminatorBeforeEndCode",
                   {0x02, 0x01, 0x04, 0x00, 0x2C},
                   1,
                   {{0}},
                   GifStop::terminatorBeforeEndCode,
                   4},
        StreamCase{"LineWidthZero", clear0Code6Then0, 0, {}, GifStop::badCode, 1},
        StreamCase{
            "LineWidthAboveMaximum", clear0Code6Then0, maxLineWidth + 1, {}, GifStop::badCode, 1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(LzwDecoder, MinimumCodeSizeNineStoresTheLowEightBitsOfEachPixel) {
  // Clear 512 and end 513; 256 and 300 are single pixels at 10 bits.
  const Bytes stream = CodeStream(9).code(512, 10).code(256, 10).code(300, 10).code(513, 10).data();
  const Decoded decoded = decode(stream, 2);
  EXPECT_EQ(decoded.lines, (std::vector<Bytes>{{0, 44}}));
  EXPECT_EQ(decoded.result, GifStop::endCode);
}

TEST(LzwDecoder, LineOfTheMaximumWidthIsDeliveredWhole) {
  // Every code after the clear is pixel 3; the width follows the table's growth.
  CodeStream stream(2);
  stream.code(4, 3).code(3, 3);
  int width = 3;
  for (int nextFreeSlot = 6, pixels = 1; pixels < maxLineWidth; ++pixels) {
    stream.code(3, width);
    if (nextFreeSlot < 4096 && ++nextFreeSlot == 1 << width && width < 12) ++width;
  }
  stream.code(5, width);
  const Bytes data = stream.data();
  GifSubBlockCursor source{data, 0};
  IndexedBitmap target{};
  createBitmap(target, maxLineWidth, 1);
  DecodeState state{&source, &target, 0, 0};
  auto decoder = std::make_unique<LzwDecoder>();
  EXPECT_EQ(decodeImageData(*decoder, state, maxLineWidth), GifStop::complete);
  EXPECT_EQ(state.decodeRow, 1);
  EXPECT_TRUE(std::all_of(target.pixels, target.pixels + maxLineWidth,
                          [](std::uint8_t pixel) { return pixel == 3; }));
  releaseBitmap(target);
}

// Literal codes after a clear code until the table is full: the first makes
// no entry, every later one makes one, and the width grows as entries fill it.
struct FullTable {
  CodeStream stream{2};
  Bytes pixels;
};

FullTable fillTable() {
  FullTable full;
  full.stream.code(4, 3).code(1, 3);
  full.pixels.push_back(1);
  int width = 3;
  for (int nextFreeSlot = 6; nextFreeSlot < 4096;) {
    const auto pixel = static_cast<std::uint8_t>(nextFreeSlot % 4);
    full.stream.code(pixel, width);
    full.pixels.push_back(pixel);
    if (++nextFreeSlot == 1 << width && width < 12) ++width;
  }
  return full;
}

std::vector<Bytes> asLines(const Bytes& pixels) {
  std::vector<Bytes> lines;
  for (std::uint8_t pixel : pixels) lines.push_back({pixel});
  return lines;
}

TEST(LzwDecoder, FullTableKeepsTwelveBitCodesAndAddsNothing) {
  FullTable full = fillTable();
  // Entry 4095 is the last two literals; 2 is a literal that adds nothing.
  full.stream.code(4095, 12).code(2, 12);
  const std::uint8_t last = full.pixels.back();
  const std::uint8_t beforeLast = full.pixels[full.pixels.size() - 2];
  full.pixels.insert(full.pixels.end(), {beforeLast, last, 2});
  auto decoder = std::make_unique<LzwDecoder>();
  const auto lines = static_cast<std::int32_t>(full.pixels.size());
  const Decoded decoded = decode(*decoder, full.stream.data(), 1, lines);
  EXPECT_EQ(decoded.lines, asLines(full.pixels));
  EXPECT_EQ(decoder->codeWidth, 12);
  EXPECT_EQ(decoder->nextFreeSlot, 4096);
}

TEST(LzwDecoder, ClearCodeAfterAFullTableGoesBackToTheMinimumWidth) {
  FullTable full = fillTable();
  // Clear at 12 bits; then 2, 1 and the end code at 3 bits.
  full.stream.code(4, 12).code(2, 3).code(1, 3).code(5, 3);
  full.pixels.insert(full.pixels.end(), {2, 1});
  const auto lines = static_cast<std::int32_t>(full.pixels.size());
  const Decoded decoded = decode(full.stream.data(), 1, lines);
  EXPECT_EQ(decoded.lines, asLines(full.pixels));
  EXPECT_EQ(decoded.result, GifStop::complete) << "the last line lets go of the source";
}

TEST(LzwDecoder, TableEntriesLeftFromAnEarlierImageAreReachedByCodesBeyondTheTable) {
  // Minimum code size 3: clear 8, end 9, codes 4 bits wide throughout.
  // Leaves entry 12 = (3, 1).
  const Bytes earlier = CodeStream(3)
                            .code(8, 4)
                            .code(1, 4)
                            .code(2, 4)
                            .code(3, 4)
                            .code(1, 4)
                            .code(2, 4)
                            .code(9, 4)
                            .data();
  // 12 lies beyond the table and makes entry 10 = 0 0 with oldCode 12; then
  // 10 makes entry 11 = (12, 0); 11 then runs into the earlier entry 12.
  const Bytes later =
      CodeStream(3).code(8, 4).code(0, 4).code(12, 4).code(10, 4).code(11, 4).code(9, 4).data();
  auto decoder = std::make_unique<LzwDecoder>();
  ASSERT_EQ(decode(*decoder, earlier, 5).lines, (std::vector<Bytes>{{1, 2, 3, 1, 2}}));
  EXPECT_EQ(decode(*decoder, later, 8).lines, (std::vector<Bytes>{{0, 0, 0, 0, 0, 3, 1, 0}}));
  EXPECT_EQ(decode(later, 8).lines, (std::vector<Bytes>{{0, 0, 0, 0, 0, 0, 0, 0}}))
      << "entries a decoder never made read as zeros";
}

TEST(LzwDecoder, PrefixChainLongerThanTheStackEndsTheImageKeepingCompletedLines) {
  // Clear, 0, then 7 beyond the table (entry 6 = 0 0, oldCode 7), then 1,
  // which makes entry 7 = (7, 1): a chain that loops on itself. Code 7 at
  // 4 bits then never reaches a single pixel.
  const Bytes stream =
      CodeStream(2).code(4, 3).code(0, 3).code(7, 3).code(1, 3).code(7, 4).code(5, 4).data();
  const Decoded decoded = decode(stream, 3);
  EXPECT_EQ(decoded.lines, (std::vector<Bytes>{{0, 0, 0}})) << "the partial line 1 is dropped";
  EXPECT_EQ(decoded.result, GifStop::badCode);
}

// A browser's reading takes a code that no table holds for corrupt data and
// ends the image there, after the lines before it; the player decodes on.
TEST(LzwDecoder, BadCodeEndsTheImageForABrowserOnly) {
  const GifReadOptions browserReading{.badCodeEndsImage = true};
  const struct {
    const char* what;
    Bytes stream;
    std::int32_t lineWidth;
    std::vector<Bytes> playerLines, browserLines;
    GifStop playerResult, browserResult;
  } cases[] = {
      // Clear, 0, then 7 beyond nextFreeSlot 6; end.
      {"a code beyond the table",
       CodeStream(2).code(4, 3).code(0, 3).code(7, 3).code(5, 3).data(),
       1,
       {{0}, {0}, {0}},
       {{0}},
       GifStop::endCode,
       GifStop::badCode},
      // Clear, then 6, a table code where a pixel must come; end.
      {"a table code right after a clear code",
       CodeStream(2).code(4, 3).code(6, 3).code(5, 3).data(),
       1,
       {{0}},
       {},
       GifStop::endCode,
       GifStop::badCode},
      {"minimum code size 9",
       CodeStream(9).code(512, 10).code(256, 10).code(513, 10).data(),
       1,
       {{0}},
       {},
       GifStop::endCode,
       GifStop::badCode},
      // 1, then 6: the code the next entry will have, which both take.
      {"the next free code",
       CodeStream(2).code(1, 3).code(6, 3).code(5, 3).data(),
       3,
       {{1, 1, 1}},
       {{1, 1, 1}},
       GifStop::endCode,
       GifStop::endCode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded player = decode(c.stream, c.lineWidth);
    EXPECT_EQ(player.lines, c.playerLines);
    EXPECT_EQ(player.result, c.playerResult);
    const Decoded browser = decode(c.stream, c.lineWidth, 8, browserReading);
    EXPECT_EQ(browser.lines, c.browserLines);
    EXPECT_EQ(browser.result, c.browserResult);
  }
}

}  // namespace
}  // namespace tamrivo
