// The GIF rewrite checked against an independent browser model: ImageMagick's
// -coalesce of the original, compared at the end of every frame's time with
// what the player's own parser and compositing make of the rewritten GIF.
#include "tools/rewrite/player_rewrite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "support/gif_bytes.h"
#include "support/picture_oracles.h"
#include "support/player_file.h"
#include "support/problem_text.h"
#include "support/temp_dir.h"

namespace tamrivo::tool {
namespace {

namespace fs = std::filesystem;
using namespace tamrivo::testing;

// Graphic control extension with a disposal method and, when given, a
// transparent index.
Bytes control(std::uint16_t delay, int disposal, int transparent = -1) {
  return {0x21,
          0xF9,
          4,
          static_cast<std::uint8_t>(disposal << 2 | (transparent >= 0 ? 1 : 0)),
          static_cast<std::uint8_t>(delay),
          static_cast<std::uint8_t>(delay >> 8),
          static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0),
          0};
}

// An image of one index, with a local colour table of red, green, blue and
// yellow when asked.
Bytes solid(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
            std::uint8_t index, bool localTable = false) {
  return imageOf(left, top, width, height, localTable ? 0x81 : 0,
                 localTable ? Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0} : Bytes{},
                 Bytes(static_cast<std::size_t>(width) * height, index));
}

// 8 × 6 with four grey levels; frame 1 covers it in grey 1.
Bytes screenInGrey1() { return gifHeader(8, 6, 0x81) + control(10, 0) + solid(0, 0, 8, 6, 1); }

// Frame 2 over the middle with `disposal`, then frame 3 in a corner.
Bytes disposalGif(int disposal) {
  return screenInGrey1() + control(10, disposal) + solid(2, 2, 4, 3, 2) + control(10, 0) +
         solid(0, 0, 2, 2, 3) + trailer;
}

struct RewriteCase {
  const char* name;
  bool kept;  // the player already shows it as a browser does
  // A shell command that makes the GIF at $GIF with ImageMagick, gifsicle or
  // ffmpeg, or empty for `bytes`.
  std::string command;
  Bytes bytes;
};

void PrintTo(const RewriteCase& c, std::ostream* out) { *out << c.name; }

// Moving shapes on white, as full frames.
const std::string shapes =
    "convert -size 48x32 xc:white -fill red -draw 'rectangle 2,2 12,12' "
    "\\( -clone 0 -fill blue -draw 'rectangle 14,10 30,20' \\) "
    "\\( -clone 1 -fill green -draw 'circle 36,20 40,24' \\) "
    "\\( -clone 2 -fill white -draw 'rectangle 2,2 12,12' \\) -set delay 7 -loop 0 ";
const std::string ffmpeg = "ffmpeg -nostdin -v error -f lavfi -t 0.6 -i ";
const std::string onePalette = " -vf 'split[a][b];[a]palettegen[p];[b][p]paletteuse' -y $GIF";
const std::string palettePerFrame =
    " -vf 'split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1' -y $GIF";

// A terminal: still lines of text and spots that blink or turn here and
// there, each frame changing a few pixels all over the screen.
const std::string terminalSpots =
    "convert -size 96x64 xc:'#101010' -fill '#33ff33' -draw 'rectangle 4,4 50,7' "
    "-draw 'rectangle 4,20 70,23' -draw 'rectangle 4,36 40,39' "
    "\\( -clone 0 -fill white -draw 'rectangle 2,58 3,59' -draw 'rectangle 90,2 91,3' \\) "
    "\\( -clone 0 -fill white -draw 'rectangle 90,58 91,59' -draw 'rectangle 50,30 51,31' \\) "
    "\\( -clone 0 -fill yellow -draw 'rectangle 2,58 3,59' -draw 'rectangle 50,30 51,31' \\) "
    "\\( -clone 0 -fill white -draw 'rectangle 90,2 91,3' -draw 'point 20,50' \\) "
    "-delete 0 -set delay 5 -loop 0 -layers OptimizeTransparency ";

const RewriteCase rewriteCases[] = {
    {"TerminalWithScatteredSpots", false, terminalSpots + "$GIF", {}},
    {"ImageMagickTransparencyOptimised", false, shapes + "-layers OptimizeTransparency $GIF", {}},
    {"ImageMagickInterlaced",
     false,
     shapes + "-interlace GIF -layers OptimizeTransparency $GIF",
     {}},
    {"GifsicleO3",
     false,
     shapes + "/tmp/$$.gif && gifsicle -O3 /tmp/$$.gif -o $GIF; rm -f /tmp/$$.gif",
     {}},
    {"FfmpegTestsrc2", false, ffmpeg + "testsrc2=size=64x48:rate=10" + onePalette, {}},
    {"FfmpegTestsrc2PalettePerFrame",
     false,
     ffmpeg + "testsrc2=size=64x48:rate=10" + palettePerFrame,
     {}},
    {"FfmpegMandelbrot", false, ffmpeg + "mandelbrot=size=64x48:rate=10" + onePalette, {}},
    {"FfmpegLife", false, ffmpeg + "life=size=64x48:rate=10:mold=10" + onePalette, {}},
    {"DisposalNone", true, "", disposalGif(0)},
    {"DisposalKeep", true, "", disposalGif(1)},
    {"DisposalToBackground", false, "", disposalGif(2)},
    {"DisposalToPrevious", false, "", disposalGif(3)},
    {"DisposalToPreviousTwiceOverlapping", false, "",
     screenInGrey1() + control(10, 3) + solid(2, 2, 4, 3, 2) + control(10, 3) +
         solid(1, 1, 3, 3, 3) + control(10, 0) + solid(6, 0, 2, 2, 0) + trailer},
    {"DisposalToBackgroundOfTheFirstFrame", false, "",
     gifHeader(8, 6, 0x81) + control(10, 2) + solid(1, 1, 6, 4, 1) + control(10, 0) +
         solid(0, 0, 2, 2, 3) + trailer},
    {"TransparentIndexKeepsWhatWasThere", false, "",
     screenInGrey1() + control(10, 0, 2) + image(1, 1, 6, 4) + trailer},
    {"FirstFrameSmallerThanTheScreen", false, "",
     gifHeader(8, 6, 0x81) + control(10, 0) + solid(2, 1, 3, 3, 2) + control(10, 0) +
         solid(0, 0, 2, 2, 3) + trailer},
    {"FramesBeyondTheScreen", true, "",
     screenInGrey1() + control(10, 0) + solid(6, 4, 5, 5, 2) + control(10, 0) +
         solid(9, 7, 2, 2, 3) + trailer},
    {"LocalColourTables", false, "",
     screenInGrey1() + control(10, 0) + solid(1, 1, 3, 3, 2, true) + control(10, 0) +
         solid(4, 2, 3, 3, 3, true) + trailer},
    {"NoGlobalColourTable", false, "",
     gifHeader(8, 6, 0) + control(10, 0) + solid(0, 0, 8, 6, 1, true) + control(10, 0) +
         solid(2, 2, 2, 2, 3, true) + trailer},
    {"DelaysOfZeroOneAndTwo", false, "",
     screenInGrey1() + control(0, 0) + solid(1, 1, 2, 2, 2) + control(1, 0) + solid(3, 1, 2, 2, 3) +
         control(2, 0) + solid(5, 1, 2, 2, 0) + trailer},
    // Frames 2 and 3 change nothing that shows: their time goes to frame 1.
    {"IdenticalFramesInARow", false, "",
     screenInGrey1() + control(10, 0) + solid(1, 1, 2, 2, 1) + control(20, 0, 2) +
         solid(3, 1, 2, 2, 2) + control(30, 0) + solid(5, 1, 2, 2, 3) + trailer},
};

class PlayerRewriteFidelity : public ::testing::TestWithParam<RewriteCase> {
 protected:
  void SetUp() override {
    for (const char* command : {"convert", "identify", "gifsicle", "ffmpeg"}) {
      if (!haveCommand(command)) GTEST_SKIP() << command << " is missing";
    }
  }

  fs::path makeGif() {
    const RewriteCase& c = GetParam();
    const fs::path gif = dir.path() / "in.gif";
    if (c.command.empty()) {
      dir.write("in.gif", c.bytes);
    } else {
      std::string command = c.command;
      for (std::size_t at; (at = command.find("$GIF")) != std::string::npos;) {
        command.replace(at, 4, "'" + gif.string() + "'");
      }
      EXPECT_EQ(runQuietly(command), 0) << command;
    }
    return gif;
  }

  TempDir dir;
};

TEST_P(PlayerRewriteFidelity, ThePlayerShowsTheRewrittenGifAsABrowserShowsTheOriginal) {
  const fs::path gif = makeGif();
  const Bytes original = readAll(gif);
  ASSERT_FALSE(original.empty());
  const Timeline browser = browserTimeline(gif);
  ASSERT_FALSE(browser.frames.empty()) << "ImageMagick could not read " << gif;

  const PlayerRewrite rewrite = rewriteForPlayer(original, {});
  ASSERT_EQ(problemText(rewrite.fit.problem), "");
  EXPECT_EQ(rewrite.fit.showsAsBrowser, GetParam().kept);
  EXPECT_EQ(rewrite.gif.empty(), GetParam().kept);
  EXPECT_EQ(rewrite.fit.frames, static_cast<int>(browser.frames.size()));
  EXPECT_EQ(readAll(gif), original) << "the input is never changed";
  if (!GetParam().kept) {
    EXPECT_LE(rewrite.gif.size(), rewriteForPlayer(original, {.split = false}).gif.size())
        << "splitting frames never makes the file larger";
  }

  const Timeline player = playerTimeline(GetParam().kept ? original : rewrite.gif);
  EXPECT_EQ(loopHundredths(player), loopHundredths(browser));
  const std::vector<RgbPicture> shown = picturesAtFrameEnds(player, browser);
  ASSERT_EQ(shown.size(), browser.frames.size());
  for (std::size_t f = 0; f < shown.size(); ++f) {
    if (rewrite.exactColours) {
      EXPECT_EQ(differingPixels(shown[f], browser.frames[f].pixels), 0u) << "frame " << f + 1;
    } else {
      EXPECT_GE(psnr(shown[f], browser.frames[f].pixels), 30.0) << "frame " << f + 1;
    }
  }
  // At every moment, not only at frame ends: a frame split into several
  // images shows partial pictures, each missing at most 1% of the screen.
  const Timeline target = rewrite.exactColours ? browser : settledPictures(player, browser);
  const std::vector<std::size_t> wrong = differencesEveryHundredth(player, target);
  ASSERT_EQ(static_cast<int>(wrong.size()), loopHundredths(browser));
  const auto worst = std::max_element(wrong.begin(), wrong.end());
  EXPECT_LE(*worst, static_cast<std::size_t>(browser.width * browser.height / 100))
      << "in hundredth " << worst - wrong.begin() << " of " << wrong.size();
}

// Spots far apart that change few pixels: each frame becomes several
// images, and the file is smaller for it.
TEST(PlayerRewriteSplitting, ScatteredSmallChangesAreSplitIntoSmallerImages) {
  if (!haveCommand("convert")) GTEST_SKIP() << "convert is missing";
  const TempDir dir;
  const fs::path gif = dir.path() / "terminal.gif";
  ASSERT_EQ(runQuietly(terminalSpots + "'" + gif.string() + "'"), 0);
  const Bytes original = readAll(gif);
  const PlayerRewrite split = rewriteForPlayer(original, {});
  const PlayerRewrite whole = rewriteForPlayer(original, {.split = false});
  EXPECT_EQ(whole.imagesWritten, whole.fit.frames);
  EXPECT_GT(split.imagesWritten, split.fit.frames);
  EXPECT_LT(split.gif.size(), whole.gif.size());
}

INSTANTIATE_TEST_SUITE_P(Gifs, PlayerRewriteFidelity, ::testing::ValuesIn(rewriteCases),
                         [](const auto& param) { return std::string(param.param.name); });

// More than 256 colours in all: one palette is chosen, close to every frame
// with error diffusion or without.
TEST(PlayerRewriteColours, QuantisedPicturesStayCloseToTheBrowsers) {
  for (const char* command : {"convert", "identify", "ffmpeg"}) {
    if (!haveCommand(command)) GTEST_SKIP() << command << " is missing";
  }
  const TempDir dir;
  const fs::path gif = dir.path() / "many-colours.gif";
  ASSERT_EQ(runQuietly(ffmpeg + "mandelbrot=size=64x48:rate=10" + palettePerFrame + "'" +
                       gif.string() + "'"),
            0);
  const Bytes original = readAll(gif);
  const Timeline browser = browserTimeline(gif);
  ASSERT_FALSE(browser.frames.empty());
  for (const bool dither : {false, true}) {
    SCOPED_TRACE(dither ? "dithered" : "not dithered");
    const PlayerRewrite rewrite = rewriteForPlayer(original, {.dither = dither});
    EXPECT_FALSE(rewrite.exactColours);
    EXPECT_EQ(rewrite.colours, 256);
    const std::vector<RgbPicture> shown = picturesAtFrameEnds(playerTimeline(rewrite.gif), browser);
    ASSERT_EQ(shown.size(), browser.frames.size());
    for (std::size_t f = 0; f < shown.size(); ++f) {
      EXPECT_GE(psnr(shown[f], browser.frames[f].pixels), 30.0) << "frame " << f + 1;
    }
  }
}

// An image of width × height with a local table of 256 colours, colour i
// being i in the channel that `shift` picks (16 red, 8 green, 0 blue).
Bytes rampImage(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
                int shift) {
  Bytes table;
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t colour = i << shift;
    table += Bytes{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                   static_cast<std::uint8_t>(colour)};
  }
  Bytes pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i);
  return Bytes{0x2C, static_cast<std::uint8_t>(left),
               0,    static_cast<std::uint8_t>(top),
               0,    static_cast<std::uint8_t>(width),
               0,    static_cast<std::uint8_t>(height),
               0,    0x87} +  // a local table of 256 entries
         table +
         compressImageData(pixels, 8);
}

// The largest difference in any channel between two pictures.
int largestChannelDifference(const RgbPicture& a, const RgbPicture& b) {
  int largest = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (const int shift : {16, 8, 0}) {
      largest = std::max(largest, std::abs(static_cast<int>(a[i] >> shift & 0xFF) -
                                           static_cast<int>(b[i] >> shift & 0xFF)));
    }
  }
  return largest;
}

// A few colours over 256, close together: every palette slot takes one of
// them, so that no colour is off by more than one level.
TEST(PlayerRewriteColours, FewColoursOver256FillEveryPaletteSlot) {
  if (!haveCommand("convert")) GTEST_SKIP() << "convert is missing";
  const struct {
    const char* name;
    Bytes gif;
  } cases[] = {
      // 256 reds over 16 lines; the 17th stays transparent, white.
      {"RampOverTheBackground",
       gifHeader(16, 17, 0) + control(10, 0) + rampImage(0, 0, 16, 16, 16) + trailer},
      {"TwoRampsOf256", gifHeader(16, 16, 0) + control(10, 0) + rampImage(0, 0, 16, 16, 16) +
                            control(10, 0) + rampImage(0, 0, 16, 16, 8) + trailer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const fs::path gif = dir.write("ramp.gif", c.gif);
    const Timeline browser = browserTimeline(gif);
    ASSERT_FALSE(browser.frames.empty());
    const PlayerRewrite rewrite = rewriteForPlayer(c.gif, {});
    EXPECT_FALSE(rewrite.exactColours);
    EXPECT_EQ(rewrite.colours, 256);
    const std::vector<RgbPicture> shown = picturesAtFrameEnds(playerTimeline(rewrite.gif), browser);
    ASSERT_EQ(shown.size(), browser.frames.size());
    for (std::size_t f = 0; f < shown.size(); ++f) {
      EXPECT_LE(largestChannelDifference(shown[f], browser.frames[f].pixels), 1)
          << "frame " << f + 1;
    }
  }
}

// Dithering what changes only: a pixel the browser shows still from one
// frame to the next keeps its colour in the player too.
TEST(PlayerRewriteColours, DitheringLeavesStillAreasAlone) {
  if (!haveCommand("convert")) GTEST_SKIP() << "convert is missing";
  // A red ramp and a green ramp side by side (over 256 colours), then a
  // black box stepping across the red one, leaving a trail.
  Bytes bytes = gifHeader(32, 16, 0) + control(10, 0) + rampImage(0, 0, 16, 16, 16) +
                control(10, 0) + rampImage(16, 0, 16, 16, 8);
  for (std::uint16_t step = 0; step < 5; ++step) {
    bytes += control(10, 0) + imageOf(static_cast<std::uint16_t>(1 + 3 * step), 5, 2, 2, 0x80,
                                      Bytes{0, 0, 0, 0, 0, 0}, Bytes(4, 0));
  }
  bytes += trailer;
  const TempDir dir;
  const Timeline browser = browserTimeline(dir.write("box.gif", bytes));
  ASSERT_FALSE(browser.frames.empty());
  const PlayerRewrite rewrite = rewriteForPlayer(bytes, {.dither = true});
  ASSERT_FALSE(rewrite.exactColours);
  const std::vector<RgbPicture> shown = picturesAtFrameEnds(playerTimeline(rewrite.gif), browser);
  ASSERT_EQ(shown.size(), browser.frames.size());
  for (std::size_t f = 1; f < shown.size(); ++f) {
    std::size_t shimmering = 0;
    for (std::size_t i = 0; i < shown[f].size(); ++i) {
      const bool browserStill = browser.frames[f].pixels[i] == browser.frames[f - 1].pixels[i];
      shimmering += browserStill && shown[f][i] != shown[f - 1][i];
    }
    EXPECT_EQ(shimmering, 0u) << "frame " << f + 1;
  }
}

Bytes loopExtension(std::uint16_t count) {
  const std::string name = "NETSCAPE2.0";
  return Bytes{0x21, 0xFF, 11} + Bytes(name.begin(), name.end()) +
         Bytes{3, 1, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8), 0};
}

// An image of width × height whose LZW data is given as it stands.
Bytes imageWithData(std::uint16_t width, std::uint16_t height, const Bytes& data) {
  return Bytes{0x2C, 0,
               0,    0,
               0,    static_cast<std::uint8_t>(width),
               0,    static_cast<std::uint8_t>(height),
               0,    0} +
         data;
}

struct StreamCase {
  const char* name;
  Bytes gif;
  int frames;  // that a browser shows
  std::vector<std::string> warnings;
  std::optional<int> loopCount;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class PlayerRewriteStream : public ::testing::TestWithParam<StreamCase> {};

// Each GIF has something the player shows otherwise (transparency), so that
// it is rewritten; the rewrite shows the same frames and keeps the loop count.
TEST_P(PlayerRewriteStream, EndsWhereABrowserEndsAndSaysWhy) {
  const StreamCase& c = GetParam();
  const PlayerRewrite rewrite = rewriteForPlayer(c.gif, {});
  ASSERT_EQ(problemText(rewrite.fit.problem), "");
  EXPECT_EQ(rewrite.fit.frames, c.frames);
  EXPECT_EQ(rewrite.fit.warnings, c.warnings);
  ASSERT_FALSE(rewrite.gif.empty());
  const PlayerFit again = assessForPlayer(rewrite.gif, {});
  EXPECT_TRUE(again.showsAsBrowser) << ::testing::PrintToString(again.differences);
  EXPECT_EQ(again.loopCount, c.loopCount);
  EXPECT_EQ(again.warnings.empty(), c.loopCount == 0) << "only the loop count is left to say";
}

// Codes at 3 bits: clear, 1, then 7, which no table holds yet.
const Bytes codeBeyondTheTable = {0x02, 0x02, 0xCC, 0x01, 0x00};
// Clear, 1, then the end code: one pixel of four.
const Bytes endCodeAfterOnePixel = {0x02, 0x02, 0x4C, 0x01, 0x00};
const Bytes transparentFrame = control(10, 0, 2) + image(1, 1, 4, 2);

INSTANTIATE_TEST_SUITE_P(
    Streams, PlayerRewriteStream,
    ::testing::Values(
        StreamCase{
            "Complete", screenInGrey1() + loopExtension(0) + transparentFrame + trailer, 2, {}, 0},
        // Chromium shows no image whose data is not whole: the animation
        // ends before it.
        StreamCase{"CutInsideTheSecondImagesLastSubBlock",
                   prefix(screenInGrey1() + loopExtension(0) + transparentFrame,
                          screenInGrey1().size() + loopExtension(0).size() + 8 + 10 + 3),
                   1,
                   {"the GIF ends early, inside frame 2's image data; the animation ends "
                    "before it, as in a browser"},
                   0},
        StreamCase{
            "CutBeforeTheSecondImagesTerminator",
            prefix(screenInGrey1() + loopExtension(0) + transparentFrame,
                   screenInGrey1().size() + loopExtension(0).size() + transparentFrame.size() - 1),
            1,
            {"the GIF ends early, inside frame 2's image data; the animation ends "
             "before it, as in a browser"},
            0},
        StreamCase{"CorruptCodeInTheSecondImage",
                   screenInGrey1() + loopExtension(0) + control(10, 0) +
                       imageWithData(2, 1, codeBeyondTheTable) + transparentFrame + trailer,
                   1,
                   {"frame 2's image data is corrupt; the animation ends before it, as in a "
                    "browser"},
                   0},
        StreamCase{"EndCodeBeforeTheLastPixel",
                   screenInGrey1() + loopExtension(0) + control(10, 0) +
                       imageWithData(2, 2, endCodeAfterOnePixel) + transparentFrame + trailer,
                   1,
                   {"frame 2's image data ends before its last pixel; the animation ends "
                    "before it, as in a browser"},
                   0},
        // A 43-byte image claiming 65535 × 65535 pixels is not decoded.
        StreamCase{"ImageTooLargeForAPlayer",
                   screenInGrey1() + loopExtension(0) + control(10, 0) +
                       Bytes{0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0} + endCodeAfterOnePixel +
                       transparentFrame + trailer,
                   1,
                   {"frame 2's image of 65535x65535 is larger than 67108864 pixels, more than a "
                    "player can show; the animation ends before it, as in a browser"},
                   0},
        // No pixels, placed far beyond the screen's right edge.
        StreamCase{"ImageWithoutPixelsOffTheScreen",
                   screenInGrey1() + loopExtension(0) + control(10, 0) +
                       Bytes{0x2C, 0x00, 0x42, 6, 0, 0, 0, 6, 0, 0} + endCodeAfterOnePixel +
                       transparentFrame + trailer,
                   3,
                   {},
                   0},
        StreamCase{"NoBlockWhereOneShouldStart",
                   screenInGrey1() + loopExtension(0) + transparentFrame + Bytes{0x99} +
                       transparentFrame + trailer,
                   2,
                   {"the GIF holds data that is no GIF block after frame 2; a browser stops "
                    "there, and so does the player's GIF"},
                   0},
        StreamCase{"LoopCountThree",
                   screenInGrey1() + loopExtension(3) + transparentFrame + trailer,
                   2,
                   {"the GIF asks to stop after 3 repeats; the player loops it forever"},
                   3},
        StreamCase{"NoLoopExtension",
                   screenInGrey1() + transparentFrame + trailer,
                   2,
                   {"the GIF plays once in a browser; the player loops it forever"},
                   std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// A frame that changes nothing gives its time to the one before, as long as
// the sum stays a delay that a GIF can write; the player waits out delays
// past its timer's limit.
TEST(PlayerRewriteTiming, UnchangedFramesLendTheirTimeUpToTheLongestDelay) {
  const struct {
    std::uint16_t first, second;
    int images;
  } cases[] = {{6000, 500, 1}, {6000, 1000, 1}, {65000, 1000, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    // Frame 2 is all transparent: the picture stays.
    const Bytes gif = gifHeader(8, 6, 0x81) + loopExtension(0) + control(c.first, 0) +
                      solid(0, 0, 8, 6, 1) + control(c.second, 0, 2) + solid(0, 0, 8, 6, 2) +
                      trailer;
    const PlayerRewrite rewrite = rewriteForPlayer(gif, {});
    ASSERT_FALSE(rewrite.gif.empty());
    EXPECT_EQ(rewrite.imagesWritten, c.images);
    EXPECT_EQ(loopHundredths(playerTimeline(rewrite.gif)), c.first + c.second);
  }
}

// Frames whose image data is not whole, after a first frame that the player
// shows as a browser does: the player reads on, so the GIF is rewritten to
// end where a browser ends.
TEST(PlayerRewriteBrokenImage, IsRewrittenToEndBeforeIt) {
  const Bytes firstFrame = screenInGrey1();
  const Bytes secondFrame = control(10, 0) + solid(2, 2, 4, 3, 2);
  const struct {
    const char* name;
    Bytes gif;
  } cases[] = {
      {"CutInsideTheLastSubBlock",
       prefix(firstFrame + secondFrame, firstFrame.size() + 8 + 10 + 4)},
      {"EndCodeBeforeTheLastLine", firstFrame + control(10, 0) +
                                       imageWithData(2, 2, endCodeAfterOnePixel) + secondFrame +
                                       trailer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PlayerRewrite rewrite = rewriteForPlayer(c.gif, {});
    ASSERT_EQ(problemText(rewrite.fit.problem), "");
    EXPECT_FALSE(rewrite.fit.showsAsBrowser);
    EXPECT_THAT(rewrite.fit.differences,
                ::testing::Contains("a browser ends the animation before frame 2, whose image "
                                    "data is not whole; the player reads on"));
    EXPECT_EQ(rewrite.fit.frames, 1);
    ASSERT_FALSE(rewrite.gif.empty());
    EXPECT_EQ(playerTimeline(rewrite.gif).frames.size(), 1u);
  }
}

// Browsers read disposal 4 as restore-previous, and 5 to 7 as keep.
TEST(PlayerRewriteDisposal, UndefinedValuesAreReadAsBrowsersReadThem) {
  const PlayerRewrite previous = rewriteForPlayer(disposalGif(3), {});
  ASSERT_FALSE(previous.gif.empty());
  EXPECT_EQ(rewriteForPlayer(disposalGif(4), {}).gif, previous.gif);
  for (const int disposal : {5, 6, 7}) {
    SCOPED_TRACE(disposal);
    const PlayerRewrite rewrite = rewriteForPlayer(disposalGif(disposal), {});
    EXPECT_TRUE(rewrite.fit.showsAsBrowser) << ::testing::PrintToString(rewrite.fit.differences);
  }
}

struct Box {
  int left, top, right, bottom;
};

RgbPicture filled(int width, int height, std::uint32_t colour) {
  return RgbPicture(static_cast<std::size_t>(width) * height, colour);
}

void paint(RgbPicture& picture, int width, int left, int top, int right, int bottom,
           std::uint32_t colour) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) picture[static_cast<std::size_t>(y) * width + x] = colour;
  }
}

// Browsers widen the canvas to hold the whole first image (checked against
// Chromium): the rewrite writes a logical screen that fits it.
TEST(PlayerRewriteScreen, GrowsToHoldTheFirstImage) {
  constexpr std::uint32_t white = 0xFFFFFF, grey1 = 0x282828, grey2 = 0x505050;
  const struct {
    const char* name;
    Bytes gif;
    int width, height;
    Box firstImage;
  } cases[] = {
      {"FirstImageLargerThanTheScreen",
       gifHeader(4, 4, 0x81) + control(10, 0) + solid(0, 0, 8, 6, 1),
       8,
       6,
       {0, 0, 8, 6}},
      {"FirstImageReachingPastTheScreen",
       gifHeader(4, 4, 0x81) + control(10, 0) + solid(2, 1, 4, 4, 1),
       6,
       5,
       {2, 1, 6, 5}},
      {"EmptyScreen",
       gifHeader(0, 0, 0x81) + control(10, 0) + solid(1, 1, 3, 2, 1),
       4,
       3,
       {1, 1, 4, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes gif = c.gif + control(10, 0) + solid(0, 0, 2, 2, 2) + trailer;
    const PlayerRewrite rewrite = rewriteForPlayer(gif, {});
    ASSERT_EQ(problemText(rewrite.fit.problem), "");
    EXPECT_FALSE(rewrite.fit.showsAsBrowser);
    const Timeline shown = playerTimeline(rewrite.gif);
    ASSERT_EQ(shown.width, c.width);
    ASSERT_EQ(shown.height, c.height);
    ASSERT_EQ(shown.frames.size(), 2u);
    RgbPicture expected = filled(c.width, c.height, white);
    const Box& r = c.firstImage;
    paint(expected, c.width, r.left, r.top, r.right, r.bottom, grey1);
    EXPECT_EQ(differingPixels(shown.frames[0].pixels, expected), 0u);
    paint(expected, c.width, 0, 0, 2, 2, grey2);
    EXPECT_EQ(differingPixels(shown.frames[1].pixels, expected), 0u);
  }
}

// A GIF that pack wrote carries its mark: the short images that split a
// frame are timed for the player, and a second look keeps it as it is.
TEST(PlayerRewriteMark, SaysThatPackWroteItForThePlayer) {
  constexpr std::uint16_t side = 64;
  std::vector<std::uint8_t> corners(side * side, 0);
  corners.front() = corners.back() = 2;
  const Bytes gif = gifHeader(side, side, 0x81) + loopExtension(0) + control(10, 0) +
                    solid(0, 0, side, side, 1) + control(10, 0, 0) +
                    imageOf(0, 0, side, side, 0, {}, corners) + trailer;
  const PlayerRewrite rewrite = rewriteForPlayer(gif, {});
  ASSERT_FALSE(rewrite.gif.empty());
  ASSERT_GT(rewrite.imagesWritten, 2) << "the far corners are images of their own";
  EXPECT_FALSE(rewrite.fit.writtenForPlayer);

  const PlayerRewrite again = rewriteForPlayer(rewrite.gif, {});
  EXPECT_TRUE(again.fit.showsAsBrowser) << ::testing::PrintToString(again.fit.differences);
  EXPECT_TRUE(again.fit.writtenForPlayer);
  EXPECT_TRUE(again.gif.empty());
}

TEST(PlayerRewriteRefusal, SaysWhyNothingCanBeShown) {
  const struct {
    Bytes gif;
    std::string problem;
  } cases[] = {
      {{}, "the GIF is empty"},
      {bytesOf("GIF87"), "not a GIF: it does not start with GIF87a or GIF89a"},
      {prefix(gifHeader(8, 6), 10), "the GIF ends inside its logical screen descriptor"},
      {prefix(gifHeader(8, 6, 0x81), 20), "the GIF ends inside its global colour table"},
      {gifHeader(0, 6, 0x81) + trailer, "the GIF's logical screen is empty (0x6)"},
      {gifHeader(8, 6) + trailer, "the GIF has no frames"},
      {gifHeader(65535, 65535) + control(10, 0) + solid(0, 0, 2, 2, 1) + trailer,
       "the GIF's logical screen of 65535x65535 is larger than 67108864 pixels, more than a "
       "player can show"},
      {gifHeader(32, 32, 0x81) + control(10, 0) + solid(65000, 0, 1000, 1, 1) + trailer,
       "a browser widens the GIF's canvas to 66000x32 to show its first image whole, more than "
       "the 65535 pixels a side that a GIF can hold"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(problemText(rewriteForPlayer(c.gif, {}).fit.problem), c.problem);
  }
}

}  // namespace
}  // namespace tamrivo::tool
