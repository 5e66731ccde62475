// The fast LZW decoder against the plain reference, on generated image data
// that reaches the odd corners of the decoding rules.
#include "reference/lzw_differential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "gif/lzw_decoder.h"

namespace tamrivo {
namespace {

using reference::DifferentialImage;
using Bytes = std::vector<std::uint8_t>;

// How the generated data looks.
struct DataShape {
  const char* name;
  int codes;          // data codes in one image
  int repeatPercent;  // codes that repeat the newest strings, so strings grow long
  int beyondPercent;  // codes beyond the next free slot
  int clearPercent;   // clear codes
  bool endCode;       // an end code after the last data code
  int shortestBlock;  // sub-block lengths
  int longestBlock;
  int emptyBlockPercent;   // a zero-length sub-block in the middle of the data
  int cutPercent;          // the data stops somewhere before its end
  int randomBytesPercent;  // random bytes instead of codes after the minimum code size
  std::vector<std::int32_t> lineWidths;
  std::int32_t mostRows;  // target heights run from 1 to this: small ones detach early
  int interlacedPercent;
};

std::ostream& operator<<(std::ostream& out, const DataShape& shape) { return out << shape.name; }

// Packs codes least significant bit first and follows the code width as the
// decoder does, so well-formed parts stay readable however long they run.
class CodeWriter {
 public:
  explicit CodeWriter(int minCodeSize)
      : minCodeSize_(minCodeSize),
        clearCode_(1 << minCodeSize),
        nextFreeSlot_(clearCode_ + 2),
        width_(minCodeSize + 1) {}

  int clearCode() const { return clearCode_; }
  int endCode() const { return clearCode_ + 1; }
  int firstFreeSlot() const { return clearCode_ + 2; }
  int nextFreeSlot() const { return nextFreeSlot_; }
  int width() const { return width_; }

  void clear() {
    put(clearCode_);
    width_ = minCodeSize_ + 1;
    nextFreeSlot_ = firstFreeSlot();
    afterClear_ = true;
  }

  void data(int code) {
    put(code);
    if (afterClear_) {
      afterClear_ = false;
    } else if (nextFreeSlot_ < lzwTableSize && ++nextFreeSlot_ == 1 << width_ &&
               width_ < lzwMaxCodeWidth) {
      ++width_;
    }
  }

  void end() { put(endCode()); }

  const Bytes& packed() const { return packed_; }

 private:
  void put(int code) {
    for (int bit = 0; bit < width_; ++bit, ++bitCount_) {
      if (bitCount_ % 8 == 0) packed_.push_back(0);
      packed_.back() |= static_cast<std::uint8_t>(((code >> bit) & 1) << (bitCount_ % 8));
    }
  }

  int minCodeSize_;
  int clearCode_;
  int nextFreeSlot_;
  int width_;
  bool afterClear_ = false;
  int bitCount_ = 0;
  Bytes packed_;
};

class DataMaker {
 public:
  DataMaker(const DataShape& shape, std::uint32_t seed)
      : shape_(shape), random_(seed), imagesMade_(static_cast<int>(seed)) {}

  DifferentialImage image() {
    const int minCodeSize = 2 + imagesMade_++ % 8;
    const std::int32_t lineWidth = shape_.lineWidths[static_cast<std::size_t>(
        between(0, static_cast<int>(shape_.lineWidths.size()) - 1))];
    const std::int32_t rows = between(1, shape_.mostRows);
    const std::int32_t targetWidth = chance(20) ? between(1, lineWidth + 8) : lineWidth;
    return {stream(minCodeSize), lineWidth, targetWidth, rows, chance(shape_.interlacedPercent)};
  }

 private:
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return between(0, 99) < percent; }

  Bytes codes(int minCodeSize) {
    if (chance(shape_.randomBytesPercent)) {
      Bytes bytes(static_cast<std::size_t>(between(1, 2 * shape_.codes)));
      for (auto& byte : bytes) byte = static_cast<std::uint8_t>(between(0, 255));
      return bytes;
    }
    CodeWriter writer(minCodeSize);
    if (chance(80)) writer.clear();
    for (int i = 0; i < shape_.codes; ++i) {
      if (chance(shape_.clearPercent)) writer.clear();
      writer.data(nextCode(writer));
    }
    if (shape_.endCode) writer.end();
    return writer.packed();
  }

  int nextCode(const CodeWriter& writer) {
    const int top = (1 << writer.width()) - 1;
    const int newest = writer.nextFreeSlot() - 1;
    if (chance(shape_.beyondPercent) && writer.nextFreeSlot() < top) {
      return between(writer.nextFreeSlot() + 1, top);
    }
    if (chance(shape_.repeatPercent) && writer.nextFreeSlot() < 4096) {
      return chance(50) || newest < writer.firstFreeSlot() ? writer.nextFreeSlot() : newest;
    }
    if (chance(50) && newest >= writer.firstFreeSlot()) {
      return between(writer.firstFreeSlot(), newest);
    }
    return between(0, writer.clearCode() - 1);
  }

  // The minimum code size byte and the codes in sub-blocks, then the
  // terminator and a few bytes of what would follow in a GIF.
  Bytes stream(int minCodeSize) {
    const Bytes packed = codes(minCodeSize);
    Bytes out{static_cast<std::uint8_t>(minCodeSize)};
    for (std::size_t at = 0; at < packed.size();) {
      if (at > 0 && chance(shape_.emptyBlockPercent)) out.push_back(0);
      const auto length = std::min<std::size_t>(
          static_cast<std::size_t>(between(shape_.shortestBlock, shape_.longestBlock)),
          packed.size() - at);
      out.push_back(static_cast<std::uint8_t>(length));
      out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                 packed.begin() + static_cast<std::ptrdiff_t>(at + length));
      at += length;
    }
    out.insert(out.end(), {0x00, 0x21, 0xF9, 0x04});
    if (chance(shape_.cutPercent))
      out.resize(static_cast<std::size_t>(between(0, static_cast<int>(out.size()))));
    return out;
  }

  const DataShape& shape_;
  std::mt19937 random_;
  int imagesMade_;
};

class LzwDifferential : public ::testing::TestWithParam<DataShape> {};

// Runs of a few images each: the decoders keep their tables from one image to
// the next, as they do in a parse, so codes beyond the table read entries of
// the images before.
TEST_P(LzwDifferential, FastDecoderGivesWhatThePlainOneGives) {
  constexpr std::uint32_t runs = 40;
  for (std::uint32_t seed = 1; seed <= runs; ++seed) {
    DataMaker maker(GetParam(), seed);  // every minimum code size in turn
    std::vector<DifferentialImage> images;
    for (int i = 0; i < 4; ++i) images.push_back(maker.image());
    const std::string difference = reference::firstDifference(images);
    ASSERT_EQ(difference, "") << "seed " << seed;
  }
}

const std::vector<std::int32_t> narrowLines = {1, 2, 3, 7, 8, 9, 31, 64, 100};
const std::vector<std::int32_t> wideLines = {2047, 2048, 2049, 3001, 8192, maxLineWidth};

INSTANTIATE_TEST_SUITE_P(
    Lzw, LzwDifferential,
    ::testing::Values(
        DataShape{"WellFormed", 3000, 20, 0, 0, true, 255, 255, 0, 0, 0, narrowLines, 400, 0},
        DataShape{"ClearCodesAndEveryMinimumCodeSize", 5000, 10, 0, 1, true, 200, 255, 0, 0, 0,
                  narrowLines, 1000, 20},
        DataShape{"FullTable", 9000, 5, 0, 0, true, 255, 255, 0, 0, 0, narrowLines, 2000, 0},
        DataShape{"CodesBeyondTheTable", 2000, 20, 10, 1, true, 255, 255, 0, 0, 0, narrowLines, 400,
                  20},
        DataShape{"MostlyBeyondTheTable", 600, 10, 60, 3, true, 255, 255, 0, 0, 0, narrowLines, 200,
                  0},
        DataShape{"LongStringsOnWideLines", 3000, 70, 1, 0, true, 255, 255, 0, 0, 0, wideLines, 60,
                  30},
        DataShape{"OldEntriesAfterMuchOutput", 8000, 95, 0, 0, true, 255, 255, 0, 0, 0, wideLines,
                  80, 0},
        DataShape{"DetachAfterTheLastRow", 2000, 30, 2, 1, true, 255, 255, 0, 0, 0, narrowLines, 12,
                  50},
        DataShape{"InterlacedRows", 3000, 30, 0, 1, true, 255, 255, 0, 0, 0, narrowLines, 300, 100},
        DataShape{"EarlyEnd", 2000, 20, 2, 1, false, 255, 255, 0, 60, 0, narrowLines, 400, 20},
        DataShape{"OddSubBlocks", 2000, 20, 2, 1, true, 1, 9, 0, 10, 0, narrowLines, 400, 20},
        DataShape{"EmptySubBlocksMidImage", 2000, 20, 2, 1, true, 1, 60, 2, 10, 0, narrowLines, 400,
                  20},
        DataShape{"RandomBytes", 3000, 0, 0, 0, true, 1, 255, 5, 10, 100, narrowLines, 400, 20}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tamrivo
