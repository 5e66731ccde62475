// Hostile and truncated streams: the parse must neither crash nor leak (the
// sanitizer build checks that), and whatever it keeps must be sound.
#include <gtest/gtest.h>

#include <algorithm>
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

// The path is fixed when the tests are built. The corpus tests skip themselves when the directory
// they need isn't there, so a checkout without the corpora still passes.
const std::filesystem::path corpora = TAMRIVO_CORPORA_DIR;

// Checks the kept frames without knowing what they should show. A failed ASSERT here leaves this
// function alone, so the caller goes on to its next file.
void expectSoundFrames(const Animation& animation) {
  // Must hold before the loop, which indexes `frames` up to `frameCount`.
  ASSERT_LE(animation.frameCount, animation.frameCapacity);
  for (std::int32_t i = 0; i < animation.frameCount; ++i) {
    const AnimationFrame& frame = *animation.frames[i];
    // A frame may be kept without pixels, and then its bitmap's size isn't compared.
    if (frame.bitmap.pixels == nullptr) continue;
    EXPECT_EQ(frame.bitmap.width, frame.width);
    EXPECT_EQ(frame.bitmap.height, frame.height);
  }
}

// Both buffers hold rows of `width` bytes without padding: with a width of 10, row 2 is bytes 20
// to 29. A row of zeros counts as unwritten, so a row that breaks off midway fails unless the
// whole picture also has zeros from there on.
bool sameRowOrUnwritten(const Bytes& cut, const Bytes& whole, std::size_t row, std::size_t width) {
  const auto begin = static_cast<std::ptrdiff_t>(row * width);
  const auto end = begin + static_cast<std::ptrdiff_t>(width);
  return std::equal(cut.begin() + begin, cut.begin() + end, whole.begin() + begin) ||
         std::all_of(cut.begin() + begin, cut.begin() + end, [](std::uint8_t p) { return p == 0; });
}

// A stream cut anywhere keeps every frame before its last one exactly as the
// whole stream gives it; in the last one each row is complete or unwritten.
void expectEveryTruncationIsSound(const Bytes& gif) {
  ParsedGif whole(gif);
  // Taken once, since the frames of each cut are compared with the same pixels.
  std::vector<Bytes> wholePixels;
  for (std::int32_t i = 0; i < whole.animation.frameCount; ++i) {
    wholePixels.push_back(testing::pixelsTopDown(whole.animation.frames[i]->bitmap));
  }
  // Runs from the empty stream to one that lacks its last byte.
  for (std::size_t length = 0; length < gif.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    ParsedGif cut(testing::prefix(gif, length));
    const Animation& animation = cut.animation;
    // A cut must not invent frames; this also keeps index `i` valid in the whole animation below.
    ASSERT_LE(animation.frameCount, whole.animation.frameCount);
    for (std::int32_t i = 0; i < animation.frameCount; ++i) {
      const AnimationFrame& frame = *animation.frames[i];
      const AnimationFrame& full = *whole.animation.frames[i];
      if (frame.bitmap.pixels == nullptr) {
        ASSERT_EQ(i, animation.frameCount - 1) << "only the last frame can lack pixels";
        continue;
      }
      // Comes before the pixels, because the row comparison cuts both buffers by this frame's
      // width and height.
      ASSERT_EQ(Rect(frame.left, frame.top, frame.width, frame.height),
                Rect(full.left, full.top, full.width, full.height));
      EXPECT_EQ(frame.delay, full.delay);
      const Bytes pixels = testing::pixelsTopDown(frame.bitmap);
      const Bytes& fullPixels = wholePixels[static_cast<std::size_t>(i)];
      if (i + 1 < animation.frameCount) {
        // Comparing inside ASSERT_TRUE keeps the failure message to the frame number instead of
        // printing pixel buffers.
        ASSERT_TRUE(pixels == fullPixels) << "frame " << i << " differs";
        continue;
      }
      const auto width = static_cast<std::size_t>(frame.width);
      for (std::size_t row = 0; row < static_cast<std::size_t>(frame.height); ++row) {
        ASSERT_TRUE(sameRowOrUnwritten(pixels, fullPixels, row, width)) << "row " << row;
      }
    }
  }
}

GifImage noiseImage(std::int32_t width, std::int32_t height, std::int32_t colors) {
  GifImage image;
  image.width = width;
  image.height = height;
  image.pixels = testing::noisePixels(width, height, colors, 7);
  return image;
}

// Puts an interlaced image, a striped one and a smaller one with its own colour table into one
// stream, so the cuts fall inside different kinds of block.
GifDescription animationWithEverything() {
  GifDescription gif{24, 20, 16, true, {}};
  GifImage interlaced = noiseImage(24, 20, 16);
  interlaced.interlaced = true;
  interlaced.delay = 10;
  GifImage local = noiseImage(10, 12, 4);
  local.localColors = 4;
  local.left = 5;
  local.top = 3;
  local.comment = true;
  local.delay = 20;
  GifImage striped = noiseImage(24, 20, 16);
  striped.pixels = testing::stripedPixels(24, 20, 16);
  // Last, because giflib's encoder loses a local map that a plain image follows.
  gif.images = {interlaced, striped, local};
  return gif;
}

// With a single image, any frame that a cut keeps is the last one and is judged row by row.
GifDescription largerPicture() {
  return GifDescription{64, 40, 256, false, {noiseImage(64, 40, 256)}};
}

TEST(Truncation, OfGiflibMadeGifsAtEveryByte) {
  // The cost grows with the square of the stream's length, as each length is parsed from the
  // start; keep these pictures small.
  for (const GifDescription& gif : {animationWithEverything(), largerPicture()}) {
    expectEveryTruncationIsSound(testing::encodeWithGiflib(gif));
  }
}

TEST(Truncation, OfCorpusPicturesAtEveryByte) {
  if (!std::filesystem::is_directory(corpora)) GTEST_SKIP() << "no GIF corpora at " << corpora;
  for (const char* name :
       {"giflib/treescap-interlaced.gif", "giflib/gifgrid.gif", "giflib/x-trans.gif",
        "libnsgif/data/lzwof.gif", "libnsgif/data/lzwoob.gif"}) {
    SCOPED_TRACE(name);
    expectEveryTruncationIsSound(testing::readAll(corpora / name));
  }
}

TEST(HostileCorpus, EveryFileParsesSoundly) {
  const std::filesystem::path folder = corpora / "libnsgif/ns-afl-gif";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no hostile GIF corpus at " << folder;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    ParsedGif gif(testing::readAll(entry.path()));
    expectSoundFrames(gif.animation);
    ++files;
  }
  // Without the count, an empty folder would pass with nothing parsed.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace tamrivo
