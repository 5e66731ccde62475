// --min-delay: delays below the minimum are raised, graphic control
// extensions are added where an image has none, and the pixels stay the same.
#include "tools/gif/min_delay.h"

#include <gtest/gtest.h>

#include "support/decoded_frames.h"
#include "support/gif_bytes.h"
#include "support/problem_text.h"

namespace tamrivo::tool {
namespace {

using namespace tamrivo::testing;

// The frames of `gif` with the delays they should have after raising.
std::vector<DecodedFrame> withDelays(std::vector<DecodedFrame> frames,
                                     const std::vector<int>& delays) {
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i].delay = delays[i];
  return frames;
}

struct RaiseCase {
  const char* name;
  Bytes gif;
  std::uint16_t minimum;
  std::vector<int> delays;  // after raising
  std::size_t addedControls;
};

void PrintTo(const RaiseCase& c, std::ostream* out) { *out << c.name; }

class RaisingDelays : public ::testing::TestWithParam<RaiseCase> {};

TEST_P(RaisingDelays, GivesTheSamePixelsWithTheNewDelays) {
  const RaiseCase& c = GetParam();
  const auto raised = raiseDelays(c.gif, c.minimum);
  ASSERT_TRUE(raised) << problemText(raised);
  EXPECT_EQ(raised->size(), c.gif.size() + 8 * c.addedControls);

  const auto before = parsedFrames(c.gif);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(parsedFrames(*raised), withDelays(before, c.delays));
  EXPECT_EQ(giflibFrames(*raised), withDelays(giflibFrames(c.gif), c.delays))
      << "giflib reads the rewritten stream the same way";
}

INSTANTIATE_TEST_SUITE_P(
    Gifs, RaisingDelays,
    ::testing::Values(
        RaiseCase{"ControlsWithShortAndLongDelays",
                  gifHeader(4, 2) + graphicControl(0) + image(0, 0, 4, 2, 0) + graphicControl(3) +
                      image(0, 0, 4, 2, 1) + graphicControl(50) + image(0, 0, 4, 2, 2) + trailer,
                  10,
                  {10, 10, 50},
                  0},
        RaiseCase{"NoControlsAtAll",
                  gifHeader(4, 2) + image(0, 0, 4, 2, 0) + image(1, 0, 3, 2, 1) + trailer,
                  7,
                  {7, 7},
                  2},
        // An image without a control of its own after one that had one.
        RaiseCase{"SomeImagesWithoutControls",
                  gifHeader(4, 2) + graphicControl(20) + image(0, 0, 4, 2, 0) +
                      image(0, 0, 4, 2, 1) + graphicControl(1) + image(0, 0, 2, 2, 3) + trailer,
                  10,
                  {20, 10, 10},
                  1},
        // A comment between a control and its image does not detach them.
        RaiseCase{"CommentBetweenControlAndImage",
                  gifHeader(4, 2) + graphicControl(2) + comment({'h', 'i'}) + image(0, 0, 4, 2, 0) +
                      trailer,
                  10,
                  {10},
                  0},
        RaiseCase{
            "EncodedWithLoopAndComment",
            encodeGif({6,
                       5,
                       {{0, 0, 0}, {9, 9, 9}, {90, 0, 0}},
                       {{0, 0, 6, 5, Bytes(30, 2), 0}, {1, 1, 3, 3, Bytes(9, 1), std::nullopt}},
                       true,
                       "loop"}),
            5,
            {5, 5},
            1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RaisingDelays, LeavesAGifWithLongEnoughDelaysByteForByte) {
  const Bytes gif = gifHeader(4, 2) + graphicControl(10) + image(0, 0, 4, 2) + comment({'x'}) +
                    graphicControl(12) + image(0, 0, 4, 2) + trailer;
  EXPECT_EQ(valueOf(raiseDelays(gif, 10)), gif);
}

// Disposal and transparency bits of a patched control stay as they were.
TEST(RaisingDelays, KeepsTheControlsPackedFields) {
  const Bytes gif = gifHeader(4, 2) + graphicControl(0, 2 << 2 | 1) + image(0, 0, 4, 2) + trailer;
  const auto raised = raiseDelays(gif, 10);
  ASSERT_TRUE(raised);
  EXPECT_EQ(*raised,
            gifHeader(4, 2) + graphicControl(10, 2 << 2 | 1) + image(0, 0, 4, 2) + trailer);
}

TEST(RaisingDelays, RefusesAGifThatEndsInsideABlock) {
  Bytes gif = gifHeader(4, 2) + graphicControl(0) + image(0, 0, 4, 2);
  gif.resize(gif.size() - 2);
  const auto raised = raiseDelays(gif, 10);
  EXPECT_FALSE(raised);
  EXPECT_EQ(problemText(raised),
            "cannot raise the delays: the GIF ends inside a block that starts at offset 27");
}

}  // namespace
}  // namespace tamrivo::tool
