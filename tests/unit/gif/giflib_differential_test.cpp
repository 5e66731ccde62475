// Every GIF here is made by giflib's encoder; our parse must give exactly
// what giflib's decoder reads from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/gif_testing.h"
#include "support/giflib_gifs.h"
#include "support/temp_dir.h"

namespace tamrivo {
namespace {

using testing::Bytes;
using testing::GifDescription;
using testing::GifImage;
using testing::noisePixels;
using testing::stripedPixels;

// A fatal assertion returns from this helper only, so a caller that loops goes on to its next
// picture.
void expectSameAsGiflib(const Bytes& gif) {
  const testing::GiflibResult oracle = testing::decodeWithGiflib(gif);
  ASSERT_TRUE(oracle.read) << "giflib cannot read the stream";
  ParsedGif ours(gif);
  const Animation& animation = ours.animation;
  EXPECT_EQ(animation.screenWidth, oracle.screenWidth);
  EXPECT_EQ(animation.screenHeight, oracle.screenHeight);
  EXPECT_EQ(animation.globalColors.count, oracle.globalColors);
  // Has to be fatal: the loop below indexes our frames by giflib's count.
  ASSERT_EQ(animation.frameCount, static_cast<std::int32_t>(oracle.frames.size()));
  for (std::size_t i = 0; i < oracle.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const AnimationFrame& frame = *animation.frames[i];
    const testing::GiflibFrame& expected = oracle.frames[i];
    EXPECT_EQ(frame.left, expected.left);
    EXPECT_EQ(frame.top, expected.top);
    EXPECT_EQ(frame.width, expected.width);
    EXPECT_EQ(frame.height, expected.height);
    EXPECT_EQ(frame.interlaced != 0, expected.interlaced);
    EXPECT_EQ(frame.delay, expected.delay);
    // Compared inside EXPECT_TRUE so that a mismatch prints a short message instead of both pixel
    // arrays.
    EXPECT_TRUE(testing::pixelsTopDown(frame.bitmap) == expected.pixels) << "pixels differ";
  }
}

// The seed depends on the size alone, 5 by 33 giving 188, so runs are repeatable and two images of
// equal size and colour count hold the same pixels.
GifImage noiseImage(std::int32_t width, std::int32_t height, std::int32_t colors,
                    bool interlaced = false) {
  GifImage image;
  image.width = width;
  image.height = height;
  image.interlaced = interlaced;
  image.pixels =
      noisePixels(width, height, colors, static_cast<std::uint32_t>(width * 31 + height));
  return image;
}

// The screen takes the image's own size, so the image covers it exactly. colors must exceed every
// pixel value used.
GifDescription single(GifImage image, std::int32_t colors) {
  return GifDescription{image.width, image.height, colors, false, {image}};
}

// Sets only the pixel and leaves the size to GifImage's defaults. Its value 1 is the higher of the
// two colours.
GifDescription onePixel() {
  GifImage image;
  image.pixels = {1};
  return single(image, 2);
}

// Each height appears twice with the same pixels, once interlaced and once not, and the order
// swaps from one height to the next. Small heights leave interlace passes empty: at height 4 the
// second pass, which starts at row 4, has no rows.
GifDescription interlacedAndNotAtManyHeights() {
  GifDescription gif{5, 33, 16, false, {}};
  for (std::int32_t height = 1; height <= 33; ++height) {
    gif.images.push_back(noiseImage(5, height, 16, height % 2 == 1));
    gif.images.push_back(noiseImage(5, height, 16, height % 2 == 0));
  }
  return gif;
}

constexpr std::int32_t widestGif = 65535;  // widths are 16-bit

// One image is a single pixel wider than 2048, the other has the greatest width the format can
// express.
GifDescription wide() {
  GifDescription gif{widestGif, 3, 256, false, {noiseImage(2049, 3, 256)}};
  GifImage widest;
  widest.width = widestGif;
  widest.height = 2;
  widest.pixels = stripedPixels(widestGif, 2, 256);
  gif.images.push_back(widest);
  return gif;
}

// The same limit crossed in height, by one row in the interlaced image; the narrow widths keep the
// pixel count low.
GifDescription tall() {
  return GifDescription{3, 3000, 4, false, {noiseImage(3, 2049, 4, true), noiseImage(2, 3000, 4)}};
}

GifDescription manyFramesWithDelays() {
  GifDescription gif{4, 4, 8, true, {}};
  for (std::int32_t i = 0; i < 250; ++i) {
    GifImage image = noiseImage(4, 4, 8);
    // Frames 0, 7, 14 and so on get -1, the others their own index. All 250 images have equal
    // pixels, so the delays are what reveals a frame out of place.
    image.delay = i % 7 == 0 ? -1 : i;
    gif.images.push_back(image);
  }
  return gif;
}

GifDescription framesAtOffsetsAndOffTheScreen() {
  GifDescription gif{10, 10, 4, false, {}};
  // Left, top, width, height. The third image runs past the screen's edge, from 8 to 14 on a
  // screen of 10, and the fourth lies wholly outside; both must be reported with their full size
  // and place.
  const std::int32_t places[][4] = {{0, 0, 10, 10}, {3, 4, 5, 5}, {8, 8, 6, 6}, {20, 0, 2, 2}};
  for (const auto& place : places) {
    GifImage image = noiseImage(place[2], place[3], 4);
    image.left = place[0];
    image.top = place[1];
    gif.images.push_back(image);
  }
  return gif;
}

// Comments and transparency are not compared. They put extension blocks in the stream that the
// parser has to get past with the delays 5, 6 and 7 and the pixels still right.
GifDescription extensions() {
  GifDescription gif{6, 6, 4, true, {}};
  for (std::int32_t i = 0; i < 3; ++i) {
    GifImage image = noiseImage(6, 6, 4);
    image.comment = true;
    image.transparent = i != 1;
    image.delay = 5 + i;
    gif.images.push_back(image);
  }
  return gif;
}

// The global table has 2 colours, so the images with 4 and 256 use indexes that only their local
// tables cover.
GifDescription localColourTables() {
  GifDescription gif{16, 16, 2, false, {}};
  for (std::int32_t colors : {4, 256, 2}) {
    GifImage image = noiseImage(16, 16, colors);
    image.localColors = colors;
    gif.images.push_back(image);
  }
  return gif;
}

// 90,000 equal pixels make the strings grow long, while noise in 256 colours seldom repeats a
// string and so fills the code table quickly.
GifDescription longRunsAndFullTables() {
  GifImage plain;
  plain.width = 300;
  plain.height = 300;
  plain.pixels = Bytes(300 * 300, 0);
  GifImage striped = plain;
  striped.pixels = stripedPixels(300, 300, 256);
  return GifDescription{300, 300, 256, false, {plain, striped, noiseImage(300, 300, 256)}};
}

// Flat areas over more pixels than the decoder's output window holds: long
// strings whose copies have left the window are gathered again.
GifDescription flatAreasPastTheWindow() {
  // 1024 by 1024 is 1,048,576 pixels, in blocks 150 wide and 100 high. The value rises by 1 to the
  // right and by 3 downwards, modulo 5, so adjoining blocks always differ: x = 160, y = 210 gives
  // (6 + 1) % 5 = 2.
  constexpr std::int32_t side = 1024;
  GifImage flat;
  flat.width = side;
  flat.height = side;
  flat.pixels.resize(static_cast<std::size_t>(side) * side);
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      flat.pixels[static_cast<std::size_t>(y) * side + x] =
          static_cast<std::uint8_t>((y / 100 * 3 + x / 150) % 5);
    }
  }
  return single(flat, 8);
}

// Holds a function rather than a description, so the pictures are built when their test runs and
// not while the tests are being registered.
struct DifferentialCase {
  const char* name;
  GifDescription (*make)();
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DifferentialCase& c, std::ostream* out) { *out << c.name; }

class AgainstGiflib : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(AgainstGiflib, FramesMatchExactly) {
  expectSameAsGiflib(testing::encodeWithGiflib(GetParam().make()));
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Made, AgainstGiflib,
    ::testing::Values(
        DifferentialCase{"OnePixel", onePixel},
        DifferentialCase{"InterlacedAndNotAtManyHeights", interlacedAndNotAtManyHeights},
        DifferentialCase{"WiderThan2048", wide}, DifferentialCase{"TallerThan2048", tall},
        DifferentialCase{"ManyFramesWithDelays", manyFramesWithDelays},
        DifferentialCase{"FramesAtOffsetsAndOffTheScreen", framesAtOffsetsAndOffTheScreen},
        DifferentialCase{"CommentApplicationAndControlExtensions", extensions},
        DifferentialCase{"LocalColourTables", localColourTables},
        DifferentialCase{"LongRunsAndFullTables", longRunsAndFullTables},
        DifferentialCase{"FlatAreasPastTheWindow", flatAreasPastTheWindow}),
    [](const auto& param) { return std::string(param.param.name); });

// Covers the eight sizes a GIF colour table can have, 2 to 256 in powers of two. The parametrised
// cases are registered under the prefix Made, so this plain TEST can share their suite name.
TEST(AgainstGiflib, EveryGlobalColourTableSize) {
  for (std::int32_t colors = 2; colors <= 256; colors *= 2) {
    SCOPED_TRACE(std::to_string(colors) + " colours");
    expectSameAsGiflib(testing::encodeWithGiflib(single(noiseImage(17, 9, colors), colors)));
  }
}

TEST(AgainstGiflib, CorpusPicturesThatGiflibReads) {
  const std::filesystem::path corpora = TAMRIVO_CORPORA_DIR;
  if (!std::filesystem::is_directory(corpora)) GTEST_SKIP() << "no GIF corpora at " << corpora;
  int compared = 0;
  // Both folders must exist once the corpora directory does, since directory_iterator throws on a
  // missing one.
  for (const char* folder : {"giflib", "libnsgif/data"}) {
    for (const auto& entry : std::filesystem::directory_iterator(corpora / folder)) {
      if (entry.path().extension() != ".gif") continue;
      const Bytes gif = testing::readAll(entry.path());
      // giflib is the reference, so a picture it cannot read gives nothing to compare with.
      if (!testing::decodeWithGiflib(gif).read) continue;  // broken on purpose
      SCOPED_TRACE(entry.path().string());
      expectSameAsGiflib(gif);
      ++compared;
    }
  }
  // Without this the test would pass even if every picture had been skipped.
  EXPECT_GT(compared, 0) << "giflib read none of the corpus pictures";
}

}  // namespace
}  // namespace tamrivo
