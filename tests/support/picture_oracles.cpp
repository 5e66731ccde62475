/*
 * Turns animations into RGB pictures with durations in hundredths of a second, and measures how
 * far such pictures differ. The player's side composites the parsed frames over one canvas, while
 * the viewers' side runs ImageMagick or ffmpeg through a shell pipe and cuts the raw bytes into
 * pictures. The pipe's exit status is not looked at, so the two timelines made from tool output
 * are checked by their byte count instead. The comparisons walk two timelines along a common clock
 * and count differing pixels.
 */
#include "support/picture_oracles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "picture/compositing.h"
#include "picture/frame_sequence.h"

namespace tamrivo::testing {

namespace fs = std::filesystem;

namespace {

// Browsers show frames of delay 0 or 1 for 10 hundredths.
int browserDelay(int delay) { return delay < 2 ? 10 : delay; }

// Swaps the outer bytes and drops the top one: 0x00302010 becomes 0x00102030, the order in which
// the tools' bytes are packed too.
std::uint32_t rgbOfPaletteColour(std::uint32_t bgr) {
  return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

RgbPicture pictureOf(const IndexedBitmap& canvas, const ColorTable& colours) {
  RgbPicture picture;
  for (int y = 0; y < canvas.height; ++y) {
    const std::uint8_t* row = rowAddress(canvas, 0, canvas.height - 1 - y);
    for (int x = 0; x < canvas.width; ++x) {
      // An index past the table gets a set top byte, which no real colour has, so differingPixels
      // counts it against any tool's picture.
      picture.push_back(row[x] < colours.count ? rgbOfPaletteColour(colours.colors[row[x]])
                                               : 0xFF000000u);  // shown as no real colour
    }
  }
  return picture;
}

// A pipe that cannot be opened and a command that prints nothing both give an empty string.
std::string outputOf(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

}  // namespace

Timeline playerTimeline(const Bytes& gif) {
  const ParsedGif parsed(gif);
  const Animation& animation = parsed.animation;
  Timeline timeline{animation.screenWidth, animation.screenHeight, {}};
  IndexedBitmap canvas{};
  createBitmap(canvas, animation.screenWidth, animation.screenHeight);
  for (int i = 0; i < animation.frameCount; ++i) {
    // The canvas carries over from frame to frame. A frame for which frameRect gives no bitmap
    // leaves it alone, so the previous picture is listed again with this frame's own time.
    Rect rect{};
    const AnimationFrame& frame = *animation.frames[i];
    if (const IndexedBitmap* bitmap = frameRect(frame, rect)) {
      compositeFrame(canvas, *bitmap, rect, 0, 0, -1);
    }
    timeline.frames.push_back({pictureOf(canvas, animation.globalColors),
                               static_cast<int>(frameShowMilliseconds(frame.delay) / 10)});
  }
  releaseBitmap(canvas);
  return timeline;
}

Timeline browserTimeline(const fs::path& gif, const std::string& background) {
  Timeline timeline;
  // One line per frame, so the number of delays is the frame count that the pixel data is checked
  // against.
  std::istringstream sizes(
      outputOf("identify -format '%W %H %T\\n' " + quoted(gif) + " 2>/dev/null"));
  std::vector<int> delays;
  for (int width, height, delay; sizes >> width >> height >> delay;) {
    timeline.width = width;
    timeline.height = height;
    delays.push_back(browserDelay(delay));
  }
  const std::string rgb =
      // ImageMagick would start the canvas in the GIF's background colour;
      // browsers start it transparent.
      outputOf("convert " + quoted(gif) +
               " -alpha set -set background none -coalesce -background '" + background +
               "' -alpha remove -alpha off -depth 8 rgb:- 2>/dev/null");
  const std::size_t pixels = static_cast<std::size_t>(timeline.width) * timeline.height;
  // Three bytes per pixel: two frames of 3 × 2 need exactly 36 bytes. Any other size means that a
  // tool failed or the two disagree, and the slicing below would read wrong pixels.
  if (delays.empty() || rgb.size() != pixels * 3 * delays.size()) return {};
  for (std::size_t f = 0; f < delays.size(); ++f) {
    RgbPicture picture(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (f * pixels + i) * 3;
      picture[i] = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
    timeline.frames.push_back({std::move(picture), delays[f]});
  }
  return timeline;
}

Timeline ffmpegTimeline(const fs::path& animation, std::uint32_t background) {
  Timeline timeline;
  const std::string probe = "ffprobe -v error -select_streams v -of default=nw=1:nk=1 ";
  std::istringstream size(
      outputOf(probe + "-show_entries stream=width,height " + quoted(animation)));
  size >> timeline.width >> timeline.height;
  std::istringstream durations(
      outputOf(probe + "-show_entries frame=pkt_duration_time " + quoted(animation)));
  std::vector<int> hundredths;
  for (double seconds; durations >> seconds;) {
    const long milliseconds = std::lround(seconds * 1000);
    // Up to 10 ms becomes 10 hundredths, and longer times round to the nearest hundredth: 33 ms
    // gives 3, 15 ms gives 2.
    hundredths.push_back(static_cast<int>(milliseconds <= 10 ? 10 : (milliseconds + 5) / 10));
  }
  // Passthrough keeps ffmpeg from repeating or dropping frames to even out the rate, so the
  // pictures match the probed durations one to one.
  const std::string rgba = outputOf("ffmpeg -v error -i " + quoted(animation) +
                                    " -fps_mode passthrough -f rawvideo -pix_fmt rgba -");
  const std::size_t pixels = static_cast<std::size_t>(timeline.width) * timeline.height;
  if (hundredths.empty() || rgba.size() != pixels * 4 * hundredths.size()) return {};
  // Blends one channel, rounded to nearest by the 127: colour 200 at alpha 128 over 255 gives
  // 58112 / 255 = 227. Alpha 255 gives the colour itself, alpha 0 the page.
  const auto over = [](std::uint32_t colour, std::uint32_t alpha, std::uint32_t page) {
    return (colour * alpha + page * (255 - alpha) + 127) / 255;
  };
  for (std::size_t f = 0; f < hundredths.size(); ++f) {
    RgbPicture picture(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(rgba.data()) + (f * pixels + i) * 4;
      picture[i] = over(p[0], p[3], background >> 16 & 0xFF) << 16 |
                   over(p[1], p[3], background >> 8 & 0xFF) << 8 |
                   over(p[2], p[3], background & 0xFF);
    }
    timeline.frames.push_back({std::move(picture), hundredths[f]});
  }
  return timeline;
}

std::vector<RgbPicture> ffmpegPictures(const fs::path& clip, int width, int height, int rate) {
  const std::string rgb =
      outputOf("ffmpeg -v error -nostdin -i " + quoted(clip) + " -vf fps=" + std::to_string(rate) +
               ",scale=" + std::to_string(width) + ":" + std::to_string(height) +
               " -f rawvideo -pix_fmt rgb24 -");
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  std::vector<RgbPicture> frames;
  // Takes whole pictures only; a cut-off last one is dropped, and failed output yields none.
  for (std::size_t at = 0; at + pixels * 3 <= rgb.size(); at += pixels * 3) {
    RgbPicture picture(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + at + i * 3;
      picture[i] = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
    frames.push_back(std::move(picture));
  }
  return frames;
}

// `next` is one past the picture on screen. With `shown` lasting 10, 10 and `reference` 5, 15, the
// ends 5 and 20 pick pictures 0 and 1. A picture that ends exactly at `end` still counts as the
// one shown.
std::vector<RgbPicture> picturesAtFrameEnds(const Timeline& shown, const Timeline& reference) {
  std::vector<RgbPicture> pictures;
  long end = 0;
  long shownEnd = 0;
  std::size_t next = 0;
  for (const TimedPicture& frame : reference.frames) {
    end += frame.hundredths;
    // The picture on screen just before `end`.
    while (next < shown.frames.size() && shownEnd < end)
      shownEnd += shown.frames[next++].hundredths;
    // Stops at the first end that `shown` does not reach, so the pictures stay aligned with the
    // reference's frames by index.
    if (shownEnd < end || next == 0) break;
    pictures.push_back(shown.frames[next - 1].pixels);
  }
  return pictures;
}

std::vector<std::size_t> differencesEveryHundredth(const Timeline& shown,
                                                   const Timeline& reference) {
  std::vector<std::size_t> differences;
  const std::size_t everyPixel = static_cast<std::size_t>(reference.width) * reference.height;
  // Without any showing time the looping below would never find a frame to stop at, and an empty
  // list would divide by zero.
  const bool shows = loopHundredths(shown) > 0;
  std::size_t shownFrame = 0;
  int shownLeft = shown.frames.empty() ? 0 : shown.frames[0].hundredths;
  // With `shown` lasting 2, 1 and one reference frame of 5, the frames compared are 0, 0, 1, 0, 0.
  // The position in `shown` runs on across reference frames. The initial `comparedWith` is no
  // valid index, so each reference frame starts with a fresh comparison.
  for (const TimedPicture& frame : reference.frames) {
    // Pictures are compared again only when either viewer moves on.
    std::size_t comparedWith = shown.frames.size();
    std::size_t count = everyPixel;
    for (int hundredth = 0; hundredth < frame.hundredths; ++hundredth) {
      // Both viewers loop: a shorter pass starts again.
      while (shows && shownLeft == 0) {
        // Repeats past frames of zero length, and wraps to the first after the last.
        shownFrame = (shownFrame + 1) % shown.frames.size();
        shownLeft = shown.frames[shownFrame].hundredths;
      }
      if (!shows) {
        count = everyPixel;
      } else if (comparedWith != shownFrame) {
        count = differingPixels(shown.frames[shownFrame].pixels, frame.pixels);
        comparedWith = shownFrame;
      }
      differences.push_back(count);
      --shownLeft;
    }
  }
  return differences;
}

Timeline settledPictures(const Timeline& shown, const Timeline& reference) {
  Timeline settled{reference.width, reference.height, {}};
  const std::vector<RgbPicture> pictures = picturesAtFrameEnds(shown, reference);
  for (std::size_t f = 0; f < pictures.size(); ++f) {
    settled.frames.push_back({pictures[f], reference.frames[f].hundredths});
  }
  return settled;
}

int loopHundredths(const Timeline& timeline) {
  int total = 0;
  for (const TimedPicture& frame : timeline.frames) total += frame.hundredths;
  return total;
}

// Pictures of unequal size, or empty ones, score 0, the worst. A difference of 1 in every channel
// gives a mean square of 1 and so about 48.1 dB.
double psnr(const RgbPicture& a, const RgbPicture& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double squares = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (const int shift : {16, 8, 0}) {
      const double d =
          static_cast<double>(a[i] >> shift & 0xFF) - static_cast<double>(b[i] >> shift & 0xFF);
      squares += d * d;
    }
  }
  // Equal pictures would divide by zero below.
  if (squares == 0) return 999;
  const double meanSquare = squares / (3.0 * static_cast<double>(a.size()));
  return 10 * std::log10(255.0 * 255.0 / meanSquare);
}

std::size_t differingPixels(const RgbPicture& a, const RgbPicture& b) {
  // Pictures of different sizes have no matching positions, so the whole larger one counts as
  // different.
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

bool haveCommand(const std::string& name) { return runQuietly("command -v " + name) == 0; }

// Gives -1 when the shell did not exit normally, such as when a signal ended it, so that
// haveCommand takes only a clean 0 as found.
int runQuietly(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tamrivo::testing
