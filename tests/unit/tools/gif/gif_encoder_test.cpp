// The tool's GIF encoder, read back by the player's parser and by giflib.
#include "tools/gif/gif_encoder.h"

#include <gtest/gtest.h>

#include "support/decoded_frames.h"
#include "support/giflib_gifs.h"
#include "tools/gif/gif_blocks.h"

namespace tamrivo::tool {
namespace {

using testing::Bytes;
using testing::DecodedFrame;
using testing::giflibFrames;
using testing::noisePixels;
using testing::parsedFrames;
using testing::stripedPixels;

// Encodes pictures with the tool's encoder and checks the result from three sides: the pixels,
// places and delays that two independent decoders read back, the size against giflib's own
// encoding, and the byte layout of the compressed data. Each EncodingCase runs through both
// parameterised tests, which make their pixels anew from the case's function and so need it to
// give the same output every time. The tests after them cover several frames in one picture and
// the sub-block structure.
std::vector<Rgb> greys(int count) {
  std::vector<Rgb> palette;
  for (int i = 0; i < count; ++i) {
    // Spreads the levels evenly over 0 to 255: three entries give 0, 127 and 255. The max keeps a
    // palette of one entry from dividing by zero.
    const auto level = static_cast<std::uint8_t>(i * 255 / std::max(1, count - 1));
    palette.push_back({level, level, level});
  }
  return palette;
}

struct EncodingCase {
  const char* name;
  int colours;  // palette entries; pixels use all of them
  int width, height;
  Bytes (*pixels)(int width, int height, int colours);
};

// Fixes the last argument of noisePixels, so that it fits the three-parameter pointer in
// EncodingCase.
Bytes randomPixels(int width, int height, int colours) {
  return noisePixels(width, height, colours, 7);
}
// Every pixel is index 1, so the palette needs at least two entries. The colour count goes unused
// but has to be in the signature.
Bytes flatPixels(int width, int height, int) {
  return Bytes(static_cast<std::size_t>(width) * height, 1);
}

class Encoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encoding, DecodesToTheSamePixelsInBothReaders) {
  const EncodingCase& c = GetParam();
  GifFrame frame{0, 0, c.width, c.height, c.pixels(c.width, c.height, c.colours), 5};
  // The same values in DecodedFrame's order, where the delay comes before the pixels.
  const DecodedFrame expected{0, 0, c.width, c.height, 5, frame.pixels};
  const Bytes gif = encodeGif({c.width, c.height, greys(c.colours), {frame}, true, ""});

  const auto ours = parsedFrames(gif);
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0], expected);
  const auto theirs = giflibFrames(gif);
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(theirs[0], expected);
}

// The bytes of a GIF's images: descriptors and compressed data.
std::size_t imageBytes(const Bytes& gif) {
  // Headers, colour tables, controls and comments are left out, so that two encoders are compared
  // by their image data alone.
  std::size_t total = 0;
  for (const GifBlock& block : walkGifBlocks(gif).blocks) {
    if (block.kind == GifBlockKind::image) total += block.size;
  }
  return total;
}

TEST_P(Encoding, CompressesAtLeastAsWellAsGiflib) {
  const EncodingCase& c = GetParam();
  const Bytes pixels = c.pixels(c.width, c.height, c.colours);
  const Bytes ours = encodeGif(
      {c.width, c.height, greys(c.colours), {{0, 0, c.width, c.height, pixels, 5}}, true, ""});
  // A GIF colour table has a power of two entries, so giflib is given the rounded size: 3 colours
  // go from 2 to 4, while 16 stay 16.
  int tableSize = 2;
  while (tableSize < c.colours) tableSize *= 2;
  testing::GifImage image{0, 0, c.width, c.height, false, 5, 0, false, false, pixels};
  const Bytes giflibs = testing::encodeWithGiflib({c.width, c.height, tableSize, true, {image}});
  EXPECT_LE(imageBytes(ours), imageBytes(giflibs));
  // An image descriptor alone takes 10 bytes. Without this check a walk that found no image would
  // give 0 and pass the comparison above.
  EXPECT_GT(imageBytes(ours), 10u);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Encoding,
                         ::testing::Values(
                             // Two colours still need the minimum code size of 2.
                             EncodingCase{"OnePixelTwoColours", 2, 1, 1, flatPixels},
                             EncodingCase{"TwoColourNoise", 2, 37, 23, randomPixels},
                             EncodingCase{"ThreeColoursPadTheTableToFour", 3, 16, 16, randomPixels},
                             EncodingCase{"SixteenColourStripes", 16, 90, 70, stripedPixels},
                             // Noise over 256 colours fills the 4096-entry table many times over.
                             EncodingCase{"FullPaletteNoiseResetsTheTable", 256, 200, 150,
                                          randomPixels},
                             EncodingCase{"OneColourLargeImage", 4, 400, 300, flatPixels}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(GifEncoder, WritesFramesWithTheirPlacesAndDelaysAndSkipsTheControlWhenAsked) {
  GifPicture picture{40, 30, greys(8), {}, true, "a comment"};
  picture.frames.push_back({0, 0, 40, 30, noisePixels(40, 30, 8, 1), 12});
  picture.frames.push_back({5, 7, 10, 3, noisePixels(10, 3, 8, 2), std::nullopt});
  // Flush with the bottom right corner: 30 + 10 is the full width of 40 and 20 + 10 the full
  // height of 30.
  picture.frames.push_back({30, 20, 10, 10, noisePixels(10, 10, 8, 3), 0});
  const Bytes gif = encodeGif(picture);

  std::vector<DecodedFrame> expected;
  for (const GifFrame& f : picture.frames) {
    // A frame written without a control has no delay of its own, and both readers report it as 0.
    expected.push_back({f.left, f.top, f.width, f.height, f.delay.value_or(0), f.pixels});
  }
  EXPECT_EQ(parsedFrames(gif), expected);
  EXPECT_EQ(giflibFrames(gif), expected);
}

// The sub-block lengths of compressed image data, up to the terminator.
std::vector<std::size_t> subBlockLengths(const Bytes& data) {
  std::vector<std::size_t> lengths;
  for (std::size_t at = 1; at < data.size() && data[at] != 0; at += 1 + data[at]) {
    lengths.push_back(data[at]);
  }
  return lengths;
}

TEST(GifEncoder, CodesLeaveInSubBlocksOfAtMost255Bytes) {
  const Bytes data = compressImageData(noisePixels(100, 50, 16, 4), 4);
  ASSERT_GT(data.size(), 512u);
  EXPECT_EQ(data[0], 4) << "minimum code size";
  const std::vector<std::size_t> lengths = subBlockLengths(data);
  std::size_t framed = 1;
  for (const std::size_t length : lengths) framed += 1 + length;
  EXPECT_EQ(framed, data.size() - 1) << "one zero-length terminator, last";
  for (std::size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_EQ(lengths[i], 255u);
}

// Codes that end exactly at a block's end must not leave an empty block
// behind them, which a reader takes for the end of the data. Which pictures
// end so depends on their codes: two-colour noise of about 1,500 pixels
// fills one block for some widths, so a range of them is tried.
TEST(GifEncoder, CodesThatFillTheirLastBlockEndWithTheTerminatorAlone) {
  int lastBlocksFull = 0;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    for (int width = 1400; width < 1700; ++width) {
      const Bytes data = compressImageData(noisePixels(width, 1, 2, seed), 2);
      const std::vector<std::size_t> lengths = subBlockLengths(data);
      std::size_t framed = 1;
      for (const std::size_t length : lengths) framed += 1 + length;
      ASSERT_EQ(framed + 1, data.size())
          << "seed " << seed << " width " << width << ": one terminator after the blocks";
      if (!lengths.empty() && lengths.back() == 255) ++lastBlocksFull;
    }
  }
  EXPECT_GT(lastBlocksFull, 0) << "no picture gave codes that fill their last block";
}

}  // namespace
}  // namespace tamrivo::tool
