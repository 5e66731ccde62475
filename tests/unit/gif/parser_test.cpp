#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/limits.h"
#include "gif/gif_parser.h"
#include "knobs/failure_knobs.h"
#include "support/gif_testing.h"

namespace tamrivo {
namespace {

using testing::Bytes;
using testing::operator+;
using testing::pixelsTopDown;

// Logical screen 4 × 3 with a global colour table of 2 entries.
const Bytes screen = {
    'G',  'I',  'F',  '8', '9', 'a',  // signature and version
    0x04, 0x00,                       // screen width 4
    0x03, 0x00,                       // screen height 3
    0x80,                             // packed: global colour table of 2 entries
    0x00,                             // background colour index
    0x00,                             // pixel aspect ratio
    0x10, 0x20, 0x30,                 // colour 0
    0xFF, 0xFF, 0xFF,                 // colour 1
};

// Image data whose lines are the pixels 3, 2, 1, 0 in turn.
const Bytes pixelData = {
    0x02,              // LZW minimum code size 2
    0x03,              // sub-block of 3 bytes:
    0x9C, 0x02, 0x05,  //   clear, 3, 2, 1 at 3 bits; 0, end at 4 bits
    0x00,              // block terminator
};

// The same lines in two sub-blocks, the end code in the second.
const Bytes twoBlockPixelData = {
    0x02,              // LZW minimum code size 2
    0x01, 0x9C,        // sub-block: clear, 3, part of 2
    0x02, 0x02, 0x05,  // sub-block: the rest of 2, 1, 0, end
    0x00,              // block terminator
};

std::uint8_t low(std::uint16_t value) { return static_cast<std::uint8_t>(value); }
std::uint8_t high(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }

Bytes descriptor(std::uint8_t left, std::uint16_t width = 1, std::uint16_t height = 4,
                 std::uint8_t packed = 0x00) {
  return {
      0x2C,                       // image separator
      left,        0x00,          // left
      0x01,        0x00,          // top 1
      low(width),  high(width),   // width
      low(height), high(height),  // height
      packed,                     // packed: interlace flag 0x40, local colour table 0x80 | size
  };
}

// A 1 × 4 image at (left, 1).
Bytes image(std::uint8_t left, std::uint8_t packed = 0x00) {
  return descriptor(left, 1, 4, packed) + pixelData;
}

Bytes control(std::uint8_t delay, std::uint8_t blockSize = 4, std::uint8_t terminator = 0) {
  return {
      0x21,       0xF9,  // extension introducer, graphic control label
      blockSize,         // block size
      0x09,              // packed: dispose to background, transparent colour given
      delay,      0x00,  // delay time
      0x01,              // transparent colour index 1
      terminator,        // block terminator
  };
}

const Bytes comment = {
    0x21, 0xFE,             // extension introducer, comment label
    0x03, 'a',  'b',  'c',  // sub-block of 3 bytes
    0x02, 0x2C, 0x3B,       // sub-block of 2 bytes that look like blocks
    0x00,                   // terminator
};

const Bytes application = {
    0x21, 0xFF,  // extension introducer, application label
    0x0B, 'N',  'E',  'T',  'S', 'C', 'A', 'P', 'E', '2', '.', '0',  // identifier sub-block
    0x03, 0x01, 0x00, 0x00,  // loop count sub-block: for ever
    0x00,                    // terminator
};

const Bytes plainText = {
    0x21, 0x01,  // introducer, plain text label
    0x0C, 0,    0,   0, 0, 0x08, 0x00, 0x08, 0x00, 0x08, 0x08, 1, 0,  // text grid sub-block
    0x02, 'h',  'i',                                                  // text sub-block
    0x00,                                                             // terminator
};

const Bytes trailer = {0x3B};

struct ExpectedFrame {
  std::int32_t left;
  std::int32_t width;
  std::int32_t height;
  std::uint32_t interlaced;
  std::int32_t delay;
  bool hasPixels;
  Bytes pixels;  // top line first
};

ExpectedFrame frame(std::int32_t left, std::int32_t delay = 0, Bytes pixels = {3, 2, 1, 0},
                    std::uint32_t interlaced = 0) {
  return {left, 1, 4, interlaced, delay, true, pixels};
}

// A frame whose image data never came: only its delay is known.
ExpectedFrame withoutPixels(std::int32_t delay = 0) { return {0, 0, 0, 0, delay, false, {}}; }

struct ParseCase {
  const char* name;
  Bytes stream;
  std::vector<ExpectedFrame> frames;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ParseStreams : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseStreams, GiveTheseFrames) {
  const ParseCase& c = GetParam();
  ParsedGif gif(c.stream);
  ASSERT_EQ(gif.animation.frameCount, static_cast<std::int32_t>(c.frames.size()));
  for (std::size_t i = 0; i < c.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const ExpectedFrame& expected = c.frames[i];
    const AnimationFrame& actual = *gif.animation.frames[i];
    Rect rect{};
    const IndexedBitmap* bitmap = frameRect(actual, rect);
    EXPECT_EQ(actual.delay, expected.delay);
    ASSERT_EQ(bitmap != nullptr, expected.hasPixels);
    if (!expected.hasPixels) continue;
    EXPECT_EQ(rect, (Rect{expected.left, 1, expected.left + expected.width, 1 + expected.height}));
    EXPECT_EQ(actual.interlaced, expected.interlaced);
    EXPECT_EQ(pixelsTopDown(*bitmap), expected.pixels);
  }
}

Bytes withSignature(const char* signature) {
  Bytes bytes = screen;
  std::copy(signature, signature + 6, bytes.begin());
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Gif, ParseStreams,
    ::testing::Values(
        ParseCase{"OneImage", screen + image(0) + trailer, {frame(0)}},
        ParseCase{"SignatureIsNotExamined", withSignature("NOTGIF") + image(0), {frame(0)}},
        // Lines 3, 2, 1, 0 go to rows 0, 2, 1, 3.
        ParseCase{"InterlacedImage", screen + image(0, 0x40), {frame(0, 0, {3, 1, 2, 0}, 0x40)}},
        ParseCase{"SecondOfTwoControlExtensionsApplies",
                  screen + control(5) + control(7) + image(0),
                  {frame(0, 7)}},
        ParseCase{"DelaySurvivesACommentBetween",
                  screen + control(9) + comment + image(0),
                  {frame(0, 9)}},
        ParseCase{"DelayIsForTheNextImageOnly",
                  screen + control(3) + image(0) + image(1),
                  {frame(0, 3), frame(1, 0)}},
        ParseCase{"ControlExtensionBeforeTheTrailerHasNoEffect",
                  screen + image(0) + control(3) + trailer,
                  {frame(0)}},
        // The transparent index 1 and the disposal method are not kept.
        ParseCase{"TransparencyLeavesOnlyTheDelay", screen + control(4) + image(0), {frame(0, 4)}},
        ParseCase{"OtherExtensionsAreSteppedOver",
                  screen + application + comment + plainText + image(0),
                  {frame(0)}},
        ParseCase{"ControlBlockSizeFiveEndsTheParse",
                  screen + image(0) + control(2, 5) + image(1),
                  {frame(0)}},
        ParseCase{"ControlTerminatorNotZeroEndsTheParse",
                  screen + image(0) + control(2, 4, 1) + image(1),
                  {frame(0)}},
        ParseCase{"TrailerEndsTheParse", screen + image(0) + trailer + image(1), {frame(0)}},
        ParseCase{"ZeroByteEndsTheParse", screen + image(0) + Bytes{0x00} + image(1), {frame(0)}},
        ParseCase{
            "UnknownByteEndsTheParse", screen + image(0) + Bytes{0x99} + image(1), {frame(0)}},
        ParseCase{"StreamEndsRightAfterADescriptor",
                  screen + image(0) + control(6) + descriptor(1),
                  {frame(0), withoutPixels(6)}},
        ParseCase{"StreamEndsInsideADescriptor",
                  screen + image(0) + testing::prefix(descriptor(1), 5),
                  {frame(0), withoutPixels()}},
        // The data stops after the first sub-block: one line, the rest unset.
        ParseCase{"StreamEndsInsideImageData",
                  screen + descriptor(0) + testing::prefix(twoBlockPixelData, 4),
                  {frame(0, 0, {3, 0, 0, 0})}},
        // Four lines for five interlaced rows: 0, 4, 2 and 1; row 3 stays blank.
        ParseCase{"InterlacedImageEndingEarly",
                  screen + descriptor(0, 1, 5, 0x40) + pixelData,
                  {{0, 1, 5, 0x40, 0, true, {3, 0, 1, 0, 2}}}},
        // The end code comes one pixel into the second line of three pixels.
        ParseCase{"PartLineBeforeTheEndCode",
                  screen + descriptor(0, 3, 2) + pixelData,
                  {{0, 3, 2, 0, 0, true, {3, 2, 1, 0, 0, 0}}}},
        ParseCase{"EndCodeInTheLastOfTwoSubBlocks",
                  screen + descriptor(0) + twoBlockPixelData + image(1),
                  {frame(0), frame(1)}},
        ParseCase{"LocalColourTableIsSteppedOver",
                  screen + descriptor(0, 1, 4, 0x81) +
                      Bytes{
                          0x01, 0x01, 0x01, 0x02, 0x02, 0x02,  // local colours 0 and 1
                          0x03, 0x03, 0x03, 0x04, 0x04, 0x04,  // local colours 2 and 3
                      } +
                      pixelData + image(1),
                  {frame(0), frame(1)}},
        // The only row is written from the first sub-block; the source then
        // reads as ended and the remaining sub-blocks are skipped.
        ParseCase{"SubBlocksAfterTheLastRowAreSkipped",
                  screen + descriptor(0, 1, 1) +
                      Bytes{
                          0x02,                    // LZW minimum code size 2
                          0x01, 0x9C,              // sub-block: clear, 3, part of 2
                          0x03, 0x2C, 0x3B, 0x21,  // sub-block never decoded
                          0x00,                    // block terminator
                      } +
                      image(1),
                  {{0, 1, 1, 0, 0, true, {3}}, frame(1)}},
        ParseCase{"BadMinimumCodeSizeSkipsItsSubBlocks",
                  screen + descriptor(0) +
                      Bytes{
                          0x0C,              // LZW minimum code size 12: refused
                          0x02, 0x2C, 0x3B,  // sub-block
                          0x00,              // block terminator
                      } +
                      image(1),
                  {frame(0, 0, {0, 0, 0, 0}), frame(1)}},
        ParseCase{"SubBlocksAfterTheEndCodeAreSkipped",
                  screen + descriptor(0) +
                      Bytes{
                          0x02,                    // LZW minimum code size 2
                          0x03, 0x9C, 0x02, 0x05,  // sub-block ending with the end code
                          0x02, 0x2C, 0x3B,        // sub-block after the end code
                          0x00,                    // block terminator
                      } +
                      image(1),
                  {frame(0), frame(1)}},
        // The decoder reads the terminator itself; the next block follows it.
        ParseCase{"TerminatorBeforeTheEndCode",
                  screen + descriptor(0) +
                      Bytes{
                          0x02,        // LZW minimum code size 2
                          0x01, 0x9C,  // sub-block: clear, 3, part of 2
                          0x00,        // block terminator
                      } +
                      image(1),
                  {frame(0, 0, {3, 0, 0, 0}), frame(1)}},
        ParseCase{"ImageOfWidthZeroIsNotDecoded",
                  screen + descriptor(0, 0, 2) + pixelData + image(1),
                  {{0, 0, 2, 0, 0, true, {}}, frame(1)}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ParseGif, ReadsTheScreenAndTheGlobalColourTable) {
  ParsedGif gif(screen + trailer);
  EXPECT_EQ(gif.animation.screenWidth, 4);
  EXPECT_EQ(gif.animation.screenHeight, 3);
  EXPECT_EQ(gif.animation.globalColors.count, 2);
  EXPECT_EQ(gif.animation.globalColors.colors[0], 0x00302010u);
  EXPECT_EQ(gif.animation.globalColors.colors[1], 0x00FFFFFFu);
  EXPECT_EQ(gif.animation.frameCount, 0);
}

// The 44 bytes that src/gif/README.md walks through, field by field and code
// by code.
TEST(ParseGif, WalkedThroughExampleGivesItsPixels) {
  const Bytes walked = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x02, 0x00, 0x80,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04,
                        0x00, 0x0A, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x04,
                        0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x0C, 0x8C, 0x50, 0x00, 0x3B};
  ParsedGif gif(walked);
  ASSERT_EQ(gif.animation.frameCount, 1);
  EXPECT_EQ(gif.animation.globalColors.colors[1], 0x00FFFFFFu);
  EXPECT_EQ(gif.animation.frames[0]->delay, 10);
  EXPECT_EQ(pixelsTopDown(gif.animation.frames[0]->bitmap), (Bytes{1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST(ParseGif, ColourTableOf256Entries) {
  Bytes stream = testing::prefix(screen, 13);
  stream[10] = 0x87;  // packed: global colour table of 256 entries
  for (int i = 0; i < 256; ++i) {
    stream.insert(stream.end(),
                  {static_cast<std::uint8_t>(i), 0x00, static_cast<std::uint8_t>(255 - i)});
  }
  ParsedGif gif(stream + image(0));
  EXPECT_EQ(gif.animation.globalColors.count, 256);
  EXPECT_EQ(gif.animation.globalColors.colors[1], 0x00FE0001u);
  EXPECT_EQ(gif.animation.globalColors.colors[255], 0x000000FFu);
  EXPECT_EQ(gif.animation.frameCount, 1);
}

TEST(ParseGif, ThirteenBytesGiveTheScreenOnly) {
  Bytes stream = testing::prefix(screen, 13);
  stream[10] = 0x00;  // packed: no global colour table
  ParsedGif gif(stream);
  EXPECT_EQ(gif.animation.screenWidth, 4);
  EXPECT_EQ(gif.animation.screenHeight, 3);
  EXPECT_EQ(gif.animation.globalColors.count, 0);
  EXPECT_EQ(gif.animation.frameCount, 0);
}

TEST(ParseGif, FramesAreReadWithoutAGlobalColourTable) {
  Bytes stream = testing::prefix(screen, 13);
  stream[10] = 0x00;  // packed: no global colour table
  ParsedGif gif(stream + image(0));
  EXPECT_EQ(gif.animation.globalColors.count, 0);
  EXPECT_EQ(gif.animation.frameCount, 1);
}

// What is missing reads as zeros, also within an entry.
TEST(ParseGif, StreamEndingInsideTheGlobalColourTableSetsTheFullCount) {
  Bytes stream = screen + Bytes{0x40, 0x41};
  stream[10] = 0x81;  // packed: 4 entries, of which 2 and two bytes of a third follow
  ParsedGif gif(stream);
  EXPECT_EQ(gif.animation.globalColors.count, 4);
  EXPECT_EQ(gif.animation.globalColors.colors[0], 0x00302010u);
  EXPECT_EQ(gif.animation.globalColors.colors[1], 0x00FFFFFFu);
  EXPECT_EQ(gif.animation.globalColors.colors[2], 0x00004140u);
  EXPECT_EQ(gif.animation.globalColors.colors[3], 0x00000000u);
  EXPECT_EQ(gif.animation.frameCount, 0);
}

TEST(ParseGif, FrameListDoublesKeepingTheOrder) {
  const struct {
    int images;
    std::int32_t capacity;
  } cases[] = {{100, 100}, {101, 200}, {200, 200}, {201, 400}, {401, 800}};
  for (const auto& c : cases) {
    Bytes stream = screen;
    for (int i = 0; i < c.images; ++i) stream = stream + image(static_cast<std::uint8_t>(i));
    ParsedGif gif(stream);
    ASSERT_EQ(gif.animation.frameCount, c.images);
    EXPECT_EQ(gif.animation.frameCapacity, c.capacity) << c.images << " images";
    for (int i = 0; i < c.images; ++i) {
      EXPECT_EQ(gif.animation.frames[i]->left, i % 256) << "frame " << i;
    }
  }
}

TEST(ParseGif, SaysHowTheStreamEndedWhereAndTheFirstBrokenImage) {
  // An image whose data ends at its terminator after one of its four lines.
  const Bytes cutImage = descriptor(0) + Bytes{0x02, 0x01, 0x9C, 0x00};
  const struct {
    const char* what;
    Bytes stream;
    GifStop end;
    std::size_t offset;
    std::int32_t firstBrokenImage;
  } cases[] = {
      {"whole", screen + image(0) + trailer, GifStop::complete, 36, -1},
      {"without a trailer", screen + image(0), GifStop::noTrailer, 35, -1},
      {"cut in the header", testing::prefix(screen, 13), GifStop::cutBlock, 13, -1},
      {"cut in an image's data", screen + image(0) + testing::prefix(image(1), 13),
       GifStop::cutBlock, 48, 1},
      {"a stray byte", screen + image(0) + Bytes{0x99} + image(1) + trailer, GifStop::badBlock, 36,
       -1},
      {"a control block of 5 bytes", screen + control(10, 5) + image(0) + trailer,
       GifStop::badBlock, 22, -1},
      {"a broken image, then whole ones", screen + image(0) + cutImage + image(2) + trailer,
       GifStop::complete, 66, 1},
      {"a frame past the budget", screen + descriptor(0, 65535, 65535) + pixelData,
       GifStop::pastBudget, 29, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ParsedGif gif(c.stream);
    EXPECT_EQ(gif.result.stop.why, c.end);
    EXPECT_EQ(gif.result.stop.at, c.offset);
    EXPECT_EQ(gif.result.firstBrokenImage, c.firstBrokenImage);
  }
}

TEST(DecodeBudget, EndsTheParseAtAFramePastThePixelBudget) {
  const struct {
    const char* what;
    Bytes images;
    std::int32_t frames;
  } cases[] = {
      {"a frame of 4 GiB", descriptor(0, 65535, 65535) + pixelData + image(1), 0},
      {"a frame of 1 GiB, then one more", descriptor(0, 32768, 32768) + pixelData + image(1), 1},
      {"a frame just under 1 GiB, then a small one",
       descriptor(0, 32768, 32767) + pixelData + image(1), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ParsedGif gif(screen + c.images);
    EXPECT_EQ(gif.animation.frameCount, c.frames);
  }
}

TEST(DecodeBudget, EndsTheParseAfterTheLastFrameItAllows) {
  Bytes stream = screen;
  for (std::int32_t i = 0; i <= maxFrameCount; ++i) {
    const Bytes next = image(static_cast<std::uint8_t>(i));
    stream.insert(stream.end(), next.begin(), next.end());
  }
  ParsedGif gif(stream);
  ASSERT_EQ(gif.animation.frameCount, maxFrameCount);
  EXPECT_EQ(gif.animation.frameCapacity, maxFrameCount);
  EXPECT_EQ(gif.animation.frames[maxFrameCount - 1]->left, (maxFrameCount - 1) % 256);
}

class ParseWithoutMemory : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::testing::failAllocationsAfter(-1);
    platform::testing::limitAllocationSize(0);
  }
};

TEST_F(ParseWithoutMemory, ImageTooLargeForMemoryKeepsItsFrameWithoutPixels) {
  platform::testing::limitAllocationSize(1 << 20);
  ParsedGif gif(screen + descriptor(0, 2048, 1024) + pixelData + image(1));
  ASSERT_EQ(gif.animation.frameCount, 2);
  EXPECT_EQ(gif.animation.frames[0]->width, 2048);
  Rect rect{};
  EXPECT_EQ(frameRect(*gif.animation.frames[0], rect), nullptr);
  EXPECT_EQ(testing::pixelsTopDown(gif.animation.frames[1]->bitmap), (Bytes{3, 2, 1, 0}));
}

TEST_F(ParseWithoutMemory, EndsTheParseKeepingTheFramesSoFar) {
  const struct {
    const char* what;
    // Allocations that still succeed: the list, the decoder's tables, then
    // frame and pixels in turns.
    int successes;
    std::int32_t frames;
    bool lastHasPixels;
  } cases[] = {
      {"frame list", 0, 0, false},  {"decoder", 1, 0, false},
      {"first frame", 2, 0, false}, {"first frame's pixels", 3, 1, false},
      {"second frame", 4, 1, true}, {"grown frame list", 2 + 2 * 100, 100, true},
  };
  Bytes stream = screen;
  for (int i = 0; i < 150; ++i) stream = stream + image(static_cast<std::uint8_t>(i));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Animation animation{};
    GifParseResult result;
    {
      testing::BytesBuffer buffer(stream);
      platform::testing::failAllocationsAfter(c.successes);
      result = parseGif(animation, buffer);
      platform::testing::failAllocationsAfter(-1);
    }
    EXPECT_EQ(result.stop.why, GifStop::outOfMemory);
    EXPECT_EQ(animation.frameCount, c.frames);
    if (c.frames > 0) {
      Rect rect{};
      const AnimationFrame& last = *animation.frames[c.frames - 1];
      EXPECT_EQ(frameRect(last, rect) != nullptr, c.lastHasPixels);
      EXPECT_EQ(last.left, c.frames - 1);
    }
    releaseFrames(animation);
    EXPECT_EQ(animation.frames, nullptr);
  }
}

TEST(FrameRect, GivesThePlaceOnTheScreenAndTheBitmap) {
  ParsedGif gif(screen + image(2));
  Rect rect{};
  const AnimationFrame& parsed = *gif.animation.frames[0];
  EXPECT_EQ(frameRect(parsed, rect), &parsed.bitmap);
  EXPECT_EQ(rect, (Rect{2, 1, 3, 5}));
}

TEST(FrameRect, GivesNoneAndLeavesTheRectForAFrameWithoutPixels) {
  ParsedGif gif(screen + descriptor(2));
  Rect rect{7, 7, 7, 7};
  EXPECT_EQ(frameRect(*gif.animation.frames[0], rect), nullptr);
  EXPECT_EQ(rect, (Rect{7, 7, 7, 7}));
}

TEST(ReleaseFrames, DoesNothingTheSecondTimeOrWithoutAParse) {
  Animation never{};
  releaseFrames(never);
  EXPECT_EQ(never.frames, nullptr);
  ParsedGif gif(screen + image(0));
  releaseFrames(gif.animation);
  EXPECT_EQ(gif.animation.frames, nullptr);
  releaseFrames(gif.animation);  // and once more when gif goes
}

}  // namespace
}  // namespace tamrivo
