#pragma once
// The pictures of an animation over time, as two independent viewers show
// them: the player (its own parser and compositing, the global palette) and
// a browser, by ImageMagick's -coalesce. Checks of the GIF rewrite compare
// the two.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/gif_testing.h"

namespace tamrivo::testing {

using RgbPicture = std::vector<std::uint32_t>;  // 0x00RRGGBB, the top line first

struct TimedPicture {
  RgbPicture pixels;
  int hundredths;  // how long it is shown
};

struct Timeline {
  int width = 0;
  int height = 0;
  std::vector<TimedPicture> frames;
};

// What the player shows, frame by frame, timed as the player times it.
Timeline playerTimeline(const Bytes& gif);

// What a browser shows, by ImageMagick, with `background` (#rrggbb) behind
// what stays transparent and short delays as browsers time them. No frames
// when ImageMagick fails.
Timeline browserTimeline(const std::filesystem::path& gif,
                         const std::string& background = "#ffffff");

// What a browser shows of an animation that ffmpeg decodes (APNG), by
// ffmpeg: each frame blended over `background` (0xRRGGBB), timed as
// browsers time it. No frames when ffmpeg fails.
Timeline ffmpegTimeline(const std::filesystem::path& animation, std::uint32_t background);

// ffmpeg's own decode of `clip` at `width`x`height` and `rate` frames a
// second, upright: the pictures a video player shows at those frames.
std::vector<RgbPicture> ffmpegPictures(const std::filesystem::path& clip, int width, int height,
                                       int rate);

// The picture that `shown` shows at the end of each frame of `reference`;
// fewer pictures when `shown` ends first.
std::vector<RgbPicture> picturesAtFrameEnds(const Timeline& shown, const Timeline& reference);

// For every hundredth of one pass through `reference`, how many pixels of
// the picture that `shown` shows then differ from the reference's; `shown`
// starts again when its pass is shorter, and none at all counts every pixel.
std::vector<std::size_t> differencesEveryHundredth(const Timeline& shown,
                                                   const Timeline& reference);

// What `shown` settles on in each frame of `reference`: its picture at the
// end of the frame, for the whole frame's time.
Timeline settledPictures(const Timeline& shown, const Timeline& reference);

// The total time of one pass through the frames.
int loopHundredths(const Timeline& timeline);

// Peak signal-to-noise ratio over the three channels, in dB; very large for
// equal pictures.
double psnr(const RgbPicture& a, const RgbPicture& b);

// How many pixels differ.
std::size_t differingPixels(const RgbPicture& a, const RgbPicture& b);

// Whether a program is on the PATH.
bool haveCommand(const std::string& name);

// Runs a shell command quietly; its exit status.
int runQuietly(const std::string& command);

}  // namespace tamrivo::testing
