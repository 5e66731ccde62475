/*
 * Builds three GIFs in memory for the decoding benchmark, picked to load a decoder differently:
 * pixels that hardly compress, many small frames, and a large picture that compresses well. The
 * builders only describe a GIF as colour indexes and frame places; giflib's encoder turns the
 * description into bytes at the end. The random generators start from fixed seeds, so repeated
 * runs measure the same pixels. The path stays empty, as these GIFs exist on no disk.
 */
#include "bench_gifs.h"

#include <algorithm>
#include <random>

#include "support/giflib_gifs.h"

namespace tamrivo::bench {

namespace {

using testing::GifDescription;
using testing::GifImage;

// A smooth gradient under strong noise: neighbours rarely repeat.
Bytes photoPixels(int width, int height, std::mt19937& random) {
  std::uniform_int_distribution<int> noise(-12, 12);
  Bytes pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The gradient alone stays below 255: in a 1024x1024 frame the last pixel gives 2046 * 255 /
      // 2048 = 254. The noise can push a value down to -12 or up to 266, so it is clamped before
      // it becomes a byte.
      const int value = (x + y) * 255 / (width + height) + noise(random);
      pixels[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    }
  }
  return pixels;
}

GifImage wholeScreen(int width, int height, Bytes pixels) {
  GifImage image;
  image.width = width;
  image.height = height;
  image.pixels = std::move(pixels);
  return image;
}

GifDescription photo() {
  std::mt19937 random(1);
  return {1024, 1024, 256, false, {wholeScreen(1024, 1024, photoPixels(1024, 1024, random))}};
}

// A full first frame, then small rectangles that wander and change.
GifDescription smallChanges() {
  constexpr int width = 640;
  constexpr int height = 480;
  std::mt19937 random(2);
  GifDescription gif{
      width, height, 256, true, {wholeScreen(width, height, photoPixels(width, height, random))}};
  std::uniform_int_distribution<int> size(16, 96);
  for (int i = 1; i < 300; ++i) {
    GifImage change = wholeScreen(size(random), size(random), {});
    // The remainder keeps the rectangle on the screen. A width of at most 96 leaves a divisor of
    // at least 544; for i = 20 and width 96, left is 740 % 544 = 196.
    change.left = (i * 37) % (width - change.width);
    change.top = (i * 23) % (height - change.height);
    change.delay = 4;
    change.pixels = photoPixels(change.width, change.height, random);
    gif.images.push_back(std::move(change));
  }
  return gif;
}

// Bands and blocks of a few colours.
GifDescription flatAreas() {
  constexpr int width = 4000;
  constexpr int height = 3000;
  Bytes pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Eight bands by eight blocks share the indexes 0 to 6, and a strip down the middle adds 40.
      // At x = 2000, y = 750 the band is 2 and the block 4, so 26 % 7 + 40 = 45.
      const int band = y / 375;
      const int block = x / 500;
      pixels[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>((band * 3 + block * 5) % 7 + (x > 1800 && x < 2200 ? 40 : 0));
    }
  }
  return {width, height, 256, false, {wholeScreen(width, height, std::move(pixels))}};
}

}  // namespace

std::vector<NamedGif> makeBenchGifs() {
  return {{"photo-1024x1024", testing::encodeWithGiflib(photo()), {}},
          {"small-changes-640x480x300", testing::encodeWithGiflib(smallChanges()), {}},
          {"flat-4000x3000", testing::encodeWithGiflib(flatAreas()), {}}};
}

}  // namespace tamrivo::bench
