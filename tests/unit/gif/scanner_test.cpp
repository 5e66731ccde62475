// The GIF scanner's framing: the blocks of a stream in order, where each one
// ends, and where and why the walk stops.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gif/gif_scanner.h"
#include "support/gif_bytes.h"

namespace tamrivo {

// Found by argument-dependent lookup, in the record's own namespace.
void PrintTo(const GifStopRecord& stop, std::ostream* out) {
  *out << "{why " << static_cast<int>(stop.why) << ", block " << stop.block << ", at " << stop.at
       << "}";
}

namespace {

using testing::Bytes;
using testing::operator+;

// One block as the reader hands it over: kind, offset, end, complete.
struct Seen {
  bool image;
  std::size_t offset, end;
  bool complete;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "{" << (seen.image ? "image " : "extension ") << seen.offset << ".." << seen.end
       << (seen.complete ? "" : ", cut") << "}";
}

struct Walk {
  std::vector<Seen> blocks;
  GifStopRecord stop;
};

// Every block the reader hands over, and where and why it stops.
Walk walk(const Bytes& gif, GifReadOptions options = {}) {
  Walk walk;
  GifBlockReader reader{gif, firstBlockOffset(gif), options};
  for (GifBlockScan block; reader.next(block);) {
    walk.blocks.push_back({block.image, block.offset, block.end, block.complete});
  }
  walk.stop = reader.stop;
  EXPECT_FALSE(reader.next(*std::make_unique<GifBlockScan>())) << "a stopped reader stays stopped";
  return walk;
}

const Bytes header = testing::gifHeader(4, 2, 0x80);  // 13 bytes and 2 colours: blocks at 19
const Bytes control = testing::graphicControl(10);    // 8 bytes
const Bytes picture = testing::image(0, 0, 4, 2);     // descriptor, code size, sub-blocks

TEST(GifScanner, WalksEveryBlockAndSaysWhereAndWhyItStops) {
  const std::size_t first = header.size();
  const std::size_t afterControl = first + control.size();
  const std::size_t afterImage = afterControl + picture.size();
  const Bytes whole = header + control + picture + testing::trailer;
  const Seen controlSeen{false, first, afterControl, true};
  const Seen imageSeen{true, afterControl, afterImage, true};
  // A graphic control extension of 5 bytes, which the player refuses.
  const Bytes longControl = {0x21, 0xF9, 5, 0, 10, 0, 0, 0, 0};
  const struct {
    const char* name;
    Bytes gif;
    GifReadOptions options;
    std::vector<Seen> blocks;
    GifStopRecord stop;
  } cases[] = {
      {"ToTheTrailer",
       whole,
       {},
       {controlSeen, imageSeen},
       {GifStop::complete, afterImage, afterImage + 1}},
      {"NoTrailer",
       header + control + picture,
       {},
       {controlSeen, imageSeen},
       {GifStop::noTrailer, afterImage, afterImage}},
      {"UnknownByte",
       header + Bytes{0x00} + picture,
       {},
       {},
       {GifStop::badBlock, first, first + 1}},
      // The image's last sub-block runs past the end: handed over cut, ending where the stream
      // does.
      {"CutInsideImageData",
       testing::prefix(header + picture, first + picture.size() - 2),
       {},
       {{true, first, first + picture.size() - 2, false}},
       {GifStop::cutBlock, first, first + picture.size() - 2}},
      // A sub-block length of 200 with 2 bytes after it.
      {"CutSubBlockOfAnExtension",
       header + Bytes{0x21, 0xFE, 200, 'a', 'b'},
       {},
       {{false, first, first + 5, false}},
       {GifStop::cutBlock, first, first + 5}},
      // An image with a local table of 4 colours: 12 bytes between descriptor and code size.
      {"LocalTableSteppedOver",
       header + Bytes{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x81} + Bytes(12, 7) +
           Bytes{2, 2, 0x4C, 0x01, 0} + testing::trailer,
       {},
       {{true, first, first + 10 + 12 + 5, true}},
       {GifStop::complete, first + 27, first + 28}},
      {"HeaderCutInItsGlobalTable",
       testing::prefix(header, 16),
       {},
       {},
       {GifStop::cutBlock, first, 16}},
      // The player reads the block size and stops.
      {"RefusedControlForThePlayer",
       header + longControl + picture + testing::trailer,
       {},
       {},
       {GifStop::badBlock, first, first + 3}},
      {"RefusedControlSteppedOver",
       header + longControl + picture + testing::trailer,
       {.stepOverRefusedControl = true},
       {{false, first, first + 9, true}, {true, first + 9, first + 9 + picture.size(), true}},
       {GifStop::complete, first + 9 + picture.size(), first + 10 + picture.size()}},
      // A block size of 4 without the terminator, where the stream ends.
      {"RefusedControlCut",
       header + Bytes{0x21, 0xF9, 4, 0, 10, 0, 0, 1},
       {},
       {},
       {GifStop::cutBlock, first, first + 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Walk seen = walk(c.gif, c.options);
    EXPECT_EQ(seen.blocks, c.blocks);
    EXPECT_EQ(seen.stop, c.stop);
  }
}

TEST(GifScanner, GivesAnImagesFieldsAndItsDataSubBlocks) {
  // Descriptor: separator, left, top, width 4, height 2, packed 0x40 (interlaced).
  const Bytes image = {0x2C, 0,    0,    0, 0, 4, 0, 2, 0, 0x40,
                       2,                 // minimum code size
                       2,    0x8C, 0x2D,  // a sub-block of 2 bytes
                       1,    0x99,        // a sub-block of 1 byte
                       0};                // terminator
  const Bytes gif = header + image;
  const std::size_t at = header.size();
  GifBlockReader reader{gif, at};
  GifBlockScan block;
  ASSERT_TRUE(reader.next(block));
  EXPECT_TRUE(block.image);
  EXPECT_EQ(block.packed, 0x40);
  EXPECT_EQ(block.codeSizeOffset, at + 10);
  EXPECT_EQ(block.data.offset, at + 11);
  std::vector<std::size_t> sizes;
  for (GifSubBlock sub = subBlockAt(gif, block.data.offset); sub.whole && sub.size > 0;
       sub = subBlockAt(gif, sub.next())) {
    sizes.push_back(sub.size);
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 1}));
  EXPECT_EQ(subBlockAt(gif, at + 11).bytes(gif)[1], 0x2D);
  EXPECT_TRUE(block.data.complete);
  EXPECT_EQ(block.end, gif.size());
}

TEST(GifScanner, SizesColourTablesByTheirPackedField) {
  const struct {
    std::uint8_t packed;
    std::size_t bytes;
  } cases[] = {{0x00, 0}, {0x07, 0}, {0x80, 6}, {0x81, 12}, {0x87, 768}, {0xF7, 768}, {0xC2, 24}};
  for (const auto& c : cases) EXPECT_EQ(colourTableBytes(c.packed), c.bytes) << int(c.packed);
  // A screen whose table the stream cuts: the blocks would start past its end.
  EXPECT_EQ(firstBlockOffset(testing::prefix(testing::gifHeader(4, 2, 0x87), 20)), 13u + 768u);
}

// One decoding of the graphic control extension, with the player's rule and
// a browser's side by side: they part on the block size, the terminator and
// a block that the stream cuts.
TEST(GifScanner, ReadsAGraphicControlByThePlayersRuleAndABrowsers) {
  const struct {
    const char* what;
    Bytes block;
    bool whole, playerReads, browserReads;
    std::int32_t delay, transparentIndex;
    std::uint8_t disposal;
  } cases[] = {
      {"well formed", {0x21, 0xF9, 4, 0x09, 0x2C, 0x01, 7, 0}, true, true, true, 300, 7, 2},
      {"no transparency", {0x21, 0xF9, 4, 0x0C, 10, 0, 7, 0}, true, true, true, 10, -1, 3},
      {"a longer first sub-block",
       {0x21, 0xF9, 5, 0, 10, 0, 0, 0, 0},
       true,
       false,
       true,
       10,
       -1,
       0},
      {"a shorter first sub-block", {0x21, 0xF9, 3, 0, 10, 0, 0, 0}, true, false, false, 10, -1, 0},
      {"no terminator after it", {0x21, 0xF9, 4, 0, 10, 0, 0, 1}, true, false, true, 10, -1, 0},
      // The player reads a missing byte as 0 and takes it; a browser waits for the rest.
      {"cut after the delay", {0x21, 0xF9, 4, 0x01, 10, 0}, false, true, false, 10, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GraphicControl read = graphicControlAt(c.block, 0);
    EXPECT_EQ(read.whole, c.whole);
    EXPECT_EQ(read.playerReads, c.playerReads);
    EXPECT_EQ(read.browserReads, c.browserReads);
    EXPECT_EQ(read.delay, c.delay);
    EXPECT_EQ(read.transparentIndex, c.transparentIndex);
    EXPECT_EQ(read.disposal, c.disposal);
  }
}

// The cursor over data sub-blocks, as the reader and the LZW decoder take
// them: one after another, the data's bytes where they lie, a cut one none.
TEST(GifScanner, CursorGivesSubBlocksInTurn) {
  const Bytes data = {2, 5, 6, 0, 4, 7, 8};  // 2 bytes, the terminator, then 4 bytes cut
  GifSubBlockCursor cursor{data, 0};
  const GifSubBlock first = cursor.next();
  EXPECT_TRUE(first.whole);
  EXPECT_EQ(Bytes(first.bytes(data).begin(), first.bytes(data).end()), (Bytes{5, 6}));
  EXPECT_EQ(cursor.at, 3u);
  const std::uint8_t* bytes = nullptr;
  EXPECT_EQ(cursor.nextData(bytes), 0);  // the terminator
  EXPECT_EQ(cursor.nextData(bytes), -1);
  EXPECT_EQ(cursor.at, data.size());
  EXPECT_FALSE(cursor.next().whole);
  EXPECT_EQ(cursor.nextByte(), -1);
  GifSubBlockCursor again{data, 0};
  ASSERT_EQ(again.nextData(bytes), 2);
  EXPECT_EQ(bytes, data.data() + 1);
}

}  // namespace
}  // namespace tamrivo
