// The browser's frames of a GIF: lines land where the data puts them, and a
// restart shows from the kept images exactly what the first reading showed.
#include "tools/rewrite/browser_frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/gif_bytes.h"

namespace tamrivo::tool {
namespace {

using namespace tamrivo::testing;

constexpr Colour background = rgb(1, 2, 3);

// What a frame shows, as the rewrite takes it.
struct Shown {
  int number;
  std::vector<Colour> picture;
  ScreenRect changed;
  int delay;
  bool operator==(const Shown&) const = default;
};

std::vector<Shown> showAll(BrowserFrames& frames) {
  std::vector<Shown> shown;
  while (frames.next()) {
    const std::span<const Colour> picture = frames.picture();
    shown.push_back(
        {frames.frameNumber(), {picture.begin(), picture.end()}, frames.changed(), frames.delay()});
  }
  return shown;
}

// Graphic control extension with a disposal method and a transparent index.
Bytes control(std::uint16_t delay, int disposal, int transparent) {
  return {0x21,
          0xF9,
          4,
          static_cast<std::uint8_t>(disposal << 2 | 1),
          static_cast<std::uint8_t>(delay),
          static_cast<std::uint8_t>(delay >> 8),
          static_cast<std::uint8_t>(transparent),
          0};
}

// Codes at 3 bits: clear, 1, then 7, which no table holds yet.
const Bytes corruptData = {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0x02, 0x02, 0xCC, 0x01, 0x00};

// 8 × 8 over grey levels: a whole first frame, one restoring what was under
// it, one cleared after its time, and one with a local colour table.
Bytes disposalsGif() {
  return gifHeader(8, 8, 0x81) + control(10, 0, 9) + image(0, 0, 8, 8, 1) + control(20, 3, 2) +
         image(2, 2, 4, 4, 2) + control(30, 2, 0) + image(1, 5, 6, 2, 3) + control(0, 0, 1) +
         image(4, 0, 3, 3, 0, true) + control(10, 0, 5) + image(0, 0, 2, 2, 2);
}

struct ReplayCase {
  const char* name;
  Bytes gif;
  int frames;
  std::vector<std::string> warnings;
};

void PrintTo(const ReplayCase& c, std::ostream* out) { *out << c.name; }

class BrowserFramesReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(BrowserFramesReplay, ShowsAgainWhatTheFirstReadingShowed) {
  const ReplayCase& c = GetParam();
  BrowserFrames once(c.gif, background);
  const std::vector<Shown> expected = showAll(once);
  ASSERT_EQ(static_cast<int>(expected.size()), c.frames);
  EXPECT_EQ(once.streamWarnings(), c.warnings);

  BrowserFrames kept(c.gif, background, true);
  EXPECT_EQ(showAll(kept), expected) << "keeping the images changes nothing shown";
  kept.restart();
  EXPECT_EQ(showAll(kept), expected) << "the replay";
  EXPECT_EQ(kept.streamWarnings(), c.warnings) << "said once, not again by the replay";
  if (c.frames == 0) return;
  kept.restart();
  ASSERT_TRUE(kept.next());
  EXPECT_EQ(kept.frameNumber(), 1);
  EXPECT_EQ(kept.image().width, 8) << "the first image again";
}

INSTANTIATE_TEST_SUITE_P(
    Gifs, BrowserFramesReplay,
    ::testing::Values(
        ReplayCase{"EveryDisposal", disposalsGif() + trailer, 5, {}},
        ReplayCase{"EndsBeforeACorruptImage",
                   disposalsGif() + corruptData + image(0, 0, 8, 8, 2) + trailer,
                   5,
                   {"frame 6's image data is corrupt; the animation ends before it, as in a "
                    "browser"}},
        ReplayCase{"EndsAtAByteThatStartsNoBlock",
                   disposalsGif() + Bytes{0x99} + image(0, 0, 8, 8, 2) + trailer,
                   5,
                   {"the GIF holds data that is no GIF block after frame 5; a browser stops "
                    "there, and so does the player's GIF"}},
        ReplayCase{"FirstImageCorrupt",
                   gifHeader(2, 1, 0x81) + corruptData + image(0, 0, 2, 1) + trailer,
                   0,
                   {"frame 1's image data is corrupt; the animation ends before it, as in a "
                    "browser"}}),
    [](const auto& param) { return std::string(param.param.name); });

// An interlaced image's rows arrive as 0, 4, 2, 6, 1, 3, 5, 7; the pixel of
// each is the grey level of its place in the data.
TEST(BrowserFramesLines, InterlacedRowsLandWhereTheirPassPutsThem) {
  const Bytes gif = gifHeader(1, 8, 0x82) + Bytes{0x2C, 0, 0, 0, 0, 1, 0, 8, 0, 0x40} +
                    compressImageData(std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}, 3) +
                    trailer;
  BrowserFrames frames(gif, background);
  ASSERT_TRUE(frames.next());
  const int arrival[8] = {0, 4, 2, 5, 1, 6, 3, 7};
  for (int y = 0; y < 8; ++y) {
    const std::uint8_t level = static_cast<std::uint8_t>(arrival[y] * 40);  // as gifHeader wraps it
    EXPECT_EQ(frames.picture()[static_cast<std::size_t>(y)], rgb(level, level, level))
        << "row " << y;
  }
}

}  // namespace
}  // namespace tamrivo::tool
