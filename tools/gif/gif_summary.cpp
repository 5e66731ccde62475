/*
 * Reports how the player shows a GIF and where a browser would differ. summarizeGif takes sizes,
 * timing and memory from the player's parser, then walks the blocks for transparency, disposal and
 * local colour tables. Both passes number frames from 1 and fill one Differences, which
 * warningsFor turns into text. From the results, readingProblem words a parse that ended early,
 * gifRefusal a GIF with nothing to show, and describeGif the figures.
 */
#include "tools/gif/gif_summary.h"

#include <algorithm>
#include <limits>

#include "base/browser_timing.h"
#include "gif/parsed_gif.h"
#include "tools/gif/gif_blocks.h"

namespace tamrivo::tool {

namespace {

// The player waits at least this long for a frame whose delay is 0.
constexpr std::int64_t shortestWaitMilliseconds = 10;
constexpr std::uint8_t restoringDisposalFirst = 2;  // 2: background, 3: previous picture

std::uint64_t bitmapBytes(std::int32_t width, std::int32_t height) {
  // One byte per pixel, with rows padded to a multiple of 4 bytes: 5 x 3 pixels take 8 * 3 = 24
  // bytes.
  const auto stride = (static_cast<std::uint64_t>(width) + 3) / 4 * 4;
  return stride * static_cast<std::uint64_t>(height);
}

// Frames with one property, counted, with the first one's number.
struct FrameTally {
  int count = 0;
  int first = 0;

  void add(int frameNumber) {
    if (count++ == 0) first = frameNumber;
  }
  // Meant for a count of at least 1; warnAbout leaves empty tallies out.
  std::string text() const {
    if (count == 1) return "frame " + std::to_string(first);
    return std::to_string(count) + " frames, the first is frame " + std::to_string(first);
  }
};

struct Differences {
  FrameTally transparent, disposing, localColours, outside, shortDelay;
};

// Pairs each image with the graphic control before it. Other extensions in between do not break
// the pair, and a second control replaces the first. Controls that the player refuses arrive as
// plain extensions and so count for nothing here.
void tallyBlocks(std::span<const std::uint8_t> gif, Differences& differences) {
  GraphicControl control;
  int frameNumber = 0;
  for (const GifBlock& block : walkGifBlocks(gif).blocks) {
    if (block.kind == GifBlockKind::graphicControl) {
      control = graphicControlAt(gif, block.offset);
    } else if (block.kind == GifBlockKind::image) {
      ++frameNumber;
      if (control.transparentIndex >= 0) differences.transparent.add(frameNumber);
      if (control.disposal >= restoringDisposalFirst) differences.disposing.add(frameNumber);
      if (gif[block.offset + imagePackedAt] & colorTableFlag) {
        differences.localColours.add(frameNumber);
      }
      // A control holds for one image only. Without this reset, the next image would be tallied
      // with the transparency and disposal of this one.
      control = GraphicControl{};
    }
  }
}

void tallyFrames(const Animation& animation, Differences& differences) {
  for (int i = 0; i < animation.frameCount; ++i) {
    const AnimationFrame& frame = *animation.frames[i];
    // A frame may end exactly on the edge: left 10 and width 90 fit a screen 100 wide, left 11
    // does not.
    if (frame.left + frame.width > animation.screenWidth ||
        frame.top + frame.height > animation.screenHeight) {
      differences.outside.add(i + 1);
    }
    // A still picture has no timing to differ in, so its delay is not tallied.
    if (animation.frameCount > 1 && browserDelay(frame.delay) != frame.delay) {
      differences.shortDelay.add(i + 1);
    }
  }
}

void warnAbout(std::vector<std::string>& warnings, const FrameTally& frames,
               const std::string& difference) {
  if (frames.count > 0) warnings.push_back(difference + " (" + frames.text() + ")");
}

std::vector<std::string> warningsFor(const Differences& d, const Animation& animation) {
  std::vector<std::string> warnings;
  warnAbout(warnings, d.transparent,
            "transparency is ignored: the player draws a transparent colour like any other");
  warnAbout(warnings, d.disposing,
            "disposal is ignored: the player draws each frame over the last and never clears one "
            "away");
  warnAbout(warnings, d.localColours,
            "local colour tables are not used: the player shows those frames in the global "
            "table's colours");
  warnAbout(warnings, d.outside,
            "frames reaching outside the " + std::to_string(animation.screenWidth) + "x" +
                std::to_string(animation.screenHeight) + " logical screen are cut");
  warnAbout(warnings, d.shortDelay,
            "frames with a delay of 0 or 1 last 10 ms in the player and 100 ms in browsers; "
            "--min-delay 10 gives browser timing");
  return warnings;
}

std::string plural(std::int64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

GifSummary summarizeGif(std::span<const std::uint8_t> gif) {
  const ParsedGif parsed(gif);
  // A reference into parsed, which ends with this function; the summary therefore takes numbers
  // and text, no frames.
  const Animation& animation = parsed.animation;
  GifSummary summary;
  summary.screenWidth = animation.screenWidth;
  summary.screenHeight = animation.screenHeight;
  summary.colorCount = animation.globalColors.count;
  summary.frameCount = animation.frameCount;
  summary.canvasBytes = bitmapBytes(animation.screenWidth, animation.screenHeight);
  for (int i = 0; i < animation.frameCount; ++i) {
    const AnimationFrame& frame = *animation.frames[i];
    // Delays are in hundredths of a second. Delays of 0, 5 and 1 add 10, 50 and 10 ms, a loop of
    // 70 ms.
    summary.loopMilliseconds += std::max<std::int64_t>(frame.delay * 10, shortestWaitMilliseconds);
    // A frame without pixels still takes its time in the loop but adds no memory.
    if (frame.bitmap.pixels != nullptr) {
      summary.frameBytes += bitmapBytes(frame.bitmap.width, frame.bitmap.height);
    }
  }
  Differences differences;
  tallyBlocks(gif, differences);
  tallyFrames(animation, differences);
  summary.warnings = warningsFor(differences, animation);
  summary.readingProblem = readingProblem(parsed.result);
  return summary;
}

// Joins two independent findings: why the parse stopped, and the first image whose data is broken.
// The second can stand alone, since a parse may reach the trailer past a broken image.
Check readingProblem(const GifParseResult& result) {
  const std::string at = " at byte " + std::to_string(result.stop.at);
  std::string problem;
  switch (result.stop.why) {
    case GifStop::noTrailer:
    // A missing trailer and a cut block read the same to the user: the stream is too short.
    case GifStop::cutBlock:
      problem = "the GIF ends without its trailer";
      break;
    case GifStop::badBlock:
      problem = "the GIF has a broken block" + at + ": the player reads no further";
      break;
    case GifStop::outOfMemory:
      problem = "memory ran out reading the GIF" + at;
      break;
    case GifStop::pastBudget:
      problem = "the frame" + at + " would exceed what the player decodes: it shows those before";
      break;
    default:  // complete: the image stops do not end a parse
      break;
  }
  // Negative means that no image is broken. The index counts from 0 and is shown from 1, as in the
  // warnings.
  if (result.firstBrokenImage >= 0) {
    if (!problem.empty()) problem += "; ";
    problem += "the image data of frame " + std::to_string(result.firstBrokenImage + 1) +
               " is broken: it ends before the frame's last line";
  }
  if (problem.empty()) return std::nullopt;
  return Problem{problem};
}

Check gifRefusal(const GifSummary& summary) {
  // Tested first, so a GIF lacking both the table and frames is reported for its table.
  if (summary.colorCount == 0) return Problem{"the GIF has no global colour table"};
  if (summary.frameCount == 0) return Problem{"the GIF has no frames"};
  return std::nullopt;
}

std::vector<std::string> describeGif(const GifSummary& summary) {
  // With one frame or none there is no loop, so loopMilliseconds is not shown.
  std::string timing = summary.frameCount > 1
                           ? std::to_string(summary.loopMilliseconds) + " ms per loop"
                           : "a still picture";
  return {
      std::to_string(summary.screenWidth) + "x" + std::to_string(summary.screenHeight) +
          " logical screen, " + plural(summary.colorCount, "colour") + ", " +
          plural(summary.frameCount, "frame") + ", " + timing,
      "memory for decoded frames and canvas: " +
          std::to_string(summary.frameBytes + summary.canvasBytes) + " bytes (" +
          std::to_string(summary.frameBytes) + " + " + std::to_string(summary.canvasBytes) + ")",
  };
}

}  // namespace tamrivo::tool
