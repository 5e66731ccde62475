#include "rewrite_scaling.h"

#include <cstdio>
#include <ctime>
#include <span>
#include <vector>

#include "tools/gif/gif_encoder.h"
#include "tools/rewrite/player_rewrite.h"

namespace tamrivo::bench {

namespace {

using tool::Bytes;

constexpr int triangleFrames = 4;
constexpr int boxFrames = 40;
constexpr int ditherSide = 4096;
// Near-linear: the time per pixel on a screen 4 times larger stays within
// this of the smaller screen's.
constexpr double perPixelGrowthLimit = 2.0;
// Dithering what changes costs about what mapping it without costs.
constexpr double ditherCostLimit = 2.0;

void putWord(Bytes& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A logical screen without a global colour table.
Bytes header(int width, int height) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  putWord(out, width);
  putWord(out, height);
  out.insert(out.end(), {0, 0, 0});
  return out;
}

// A frame of `delay` hundredths: an image with a local table of 256 levels
// of one channel (`shift` 16 red, 8 green, 0 blue).
void putFrame(Bytes& out, int delay, int left, int top, int width, int height,
              std::span<const std::uint8_t> pixels, int shift) {
  out.insert(out.end(), {0x21, 0xF9, 4, 0});
  putWord(out, delay);
  out.insert(out.end(), {0, 0, 0x2C});
  putWord(out, left);
  putWord(out, top);
  putWord(out, width);
  putWord(out, height);
  out.push_back(0x87);
  for (std::uint32_t level = 0; level < 256; ++level) {
    const std::uint32_t colour = level << shift;
    out.insert(out.end(),
               {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                static_cast<std::uint8_t>(colour)});
  }
  tool::appendImageData(out, pixels, 8);
}

// Frames of a second over the whole screen that change a triangle in turn:
// half the screen's pixels, in one piece, each frame, with time for 100
// images.
Bytes triangles(int side) {
  Bytes gif = header(side, side);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side);
  for (int frame = 0; frame < triangleFrames; ++frame) {
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        pixels[static_cast<std::size_t>(y) * side + x] =
            x < y ? static_cast<std::uint8_t>(1 + frame % 2) : 0;
      }
    }
    putFrame(gif, 100, 0, 0, side, side, pixels, 8);
  }
  gif.push_back(0x3B);
  return gif;
}

// A red ramp over a large screen, then small green boxes stepping across
// it: 512 colours, quantised.
Bytes boxesOverARamp() {
  Bytes gif = header(ditherSide, ditherSide);
  std::vector<std::uint8_t> ramp(static_cast<std::size_t>(ditherSide) * ditherSide);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 7 / 4096);
  putFrame(gif, 10, 0, 0, ditherSide, ditherSide, ramp, 16);
  std::vector<std::uint8_t> box(16 * 16);
  for (std::size_t i = 0; i < box.size(); ++i) box[i] = static_cast<std::uint8_t>(i);
  for (int frame = 0; frame < boxFrames; ++frame) {
    putFrame(gif, 10, 100 * frame, 50 * frame, 16, 16, box, 8);
  }
  gif.push_back(0x3B);
  return gif;
}

// Processor time rather than wall time: the figures are ratios, and other
// work on a busy machine would weigh on one side only.
template <typename Work>
double processorSecondsFor(Work&& work) {
  const std::clock_t start = std::clock();
  work();
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

bool target(bool pass, const char* name, const char* figures) {
  std::printf("%s %s: %s\n", pass ? "PASS" : "FAIL", name, figures);
  return pass;
}

bool printTriangles() {
  // Both screens well past the processor's caches.
  const int sides[] = {2000, 4000};
  double nanosecondsPerPixel[2] = {};
  for (int i = 0; i < 2; ++i) {
    const Bytes gif = triangles(sides[i]);
    tool::PlayerRewrite rewrite;
    const double seconds = processorSecondsFor([&] { rewrite = tool::rewriteForPlayer(gif, {}); });
    const double pixels = static_cast<double>(sides[i]) * sides[i] * triangleFrames;
    nanosecondsPerPixel[i] = seconds * 1e9 / pixels;
    std::printf(
        "triangles %dx%d, %d frames: %.2f s of processor, %.1f ns per pixel, %d images, %zu "
        "bytes\n",
        sides[i], sides[i], triangleFrames, seconds, nanosecondsPerPixel[i], rewrite.imagesWritten,
        rewrite.gif.size());
    std::fflush(stdout);
  }
  const double growth = nanosecondsPerPixel[1] / nanosecondsPerPixel[0];
  char figures[160];
  std::snprintf(figures, sizeof figures,
                "time per pixel at 4000x4000 / at 2000x2000 = %.2f (target <= %.1f)", growth,
                perPixelGrowthLimit);
  return target(growth <= perPixelGrowthLimit, "change rectangles", figures);
}

bool printDither() {
  const Bytes gif = boxesOverARamp();
  tool::PlayerRewrite plain;
  tool::PlayerRewrite dithered;
  const double plainSeconds = processorSecondsFor([&] { plain = tool::rewriteForPlayer(gif, {}); });
  const double ditheredSeconds =
      processorSecondsFor([&] { dithered = tool::rewriteForPlayer(gif, {.dither = true}); });
  std::printf(
      "boxes over a ramp %dx%d, %d small frames: plain %.2f s %zu bytes, dithered %.2f s %zu "
      "bytes\n",
      ditherSide, ditherSide, boxFrames, plainSeconds, plain.gif.size(), ditheredSeconds,
      dithered.gif.size());
  const double ratio = ditheredSeconds / plainSeconds;
  char figures[160];
  std::snprintf(figures, sizeof figures, "dithered / plain time %.2f (target <= %.1f)", ratio,
                ditherCostLimit);
  return target(ratio <= ditherCostLimit, "dither speed", figures);
}

}  // namespace

bool printRewriteScaling() {
  const bool triangles = printTriangles();
  return printDither() && triangles;
}

}  // namespace tamrivo::bench
