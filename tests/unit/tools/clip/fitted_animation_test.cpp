// GIFs, WebPs and APNGs made smaller with --fit and --fps: the plan from
// sizes and times alone, the refusal past the player's memory and the
// options it offers, and animations made in the test by ImageMagick,
// gifsicle and ffmpeg, packed with and without the options.
#include "tools/clip/fitted_animation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <sstream>

#include "base/limits.h"
#include "support/fit_offers.h"
#include "support/picture_oracles.h"
#include "support/problem_text.h"
#include "support/temp_dir.h"
#include "tools/animation/animation_file.h"
#include "tools/cli/info_command.h"
#include "tools/foundation/grouped_number.h"
#include "tools/foundation/tool_files.h"
#include "tools/pack/pack_pipeline.h"
#include "tools/rewrite/player_rewrite.h"

namespace tamrivo::tool {
namespace {

namespace fs = std::filesystem;
using namespace tamrivo::testing;

struct PlanCase {
  const char* name;
  PictureSize size;
  std::vector<std::int64_t> milliseconds;
  AnimationFit fit;
  PictureSize planned;
  std::vector<std::size_t> shown;
  std::vector<std::int64_t> plannedMilliseconds;
};

class FittedPlans : public ::testing::TestWithParam<PlanCase> {};

// Each frame shows what a browser shows at its start, frames that would
// show the same picture are one, and the animation lasts as long as before.
TEST_P(FittedPlans, ShowWhatABrowserShowsAtEachFramesStart) {
  const PlanCase& c = GetParam();
  const Outcome<FittedPlan> plan = planFitted({"the GIF", c.size, c.milliseconds}, c.fit);
  ASSERT_TRUE(plan) << plan.problem().text;
  EXPECT_EQ(plan->size.width, c.planned.width);
  EXPECT_EQ(plan->size.height, c.planned.height);
  EXPECT_EQ(plan->shown, c.shown);
  EXPECT_EQ(plan->milliseconds, c.plannedMilliseconds);
  EXPECT_EQ(std::accumulate(plan->milliseconds.begin(), plan->milliseconds.end(), std::int64_t{0}),
            std::accumulate(c.milliseconds.begin(), c.milliseconds.end(), std::int64_t{0}));
  EXPECT_EQ(plan->playerBytes, playerBytesOf(static_cast<std::int64_t>(c.shown.size()), c.planned));
}

const std::vector<std::int64_t> tenTenths(10, 100);

INSTANTIATE_TEST_SUITE_P(
    Plans, FittedPlans,
    ::testing::Values(
        PlanCase{"FitAloneKeepsEveryFrame",
                 {1000, 800},
                 tenTenths,
                 {PictureSize{500, 500}, {}},
                 {500, 400},
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                 tenTenths},
        PlanCase{"NeverEnlarged",
                 {40, 30},
                 {70, 70},
                 {PictureSize{400, 400}, {}},
                 {40, 30},
                 {0, 1},
                 {70, 70}},
        PlanCase{"HalfTheRateTakesEveryOtherFrame",
                 {64, 48},
                 tenTenths,
                 {{}, 5},
                 {64, 48},
                 {0, 2, 4, 6, 8},
                 {200, 200, 200, 200, 200}},
        // Frames ending at 500, 530, 560 and 1000 ms: at 10 fps the third
        // is never shown at a frame's start.
        PlanCase{"ShortFramesBetweenStartsAreLeftOut",
                 {64, 48},
                 {500, 30, 30, 440},
                 {{}, 10},
                 {64, 48},
                 {0, 1, 3},
                 {500, 100, 400}},
        PlanCase{"ASlowAnimationKeepsItsFrames", {64, 48}, {1000}, {{}, 25}, {64, 48}, {0}, {1000}},
        // At 3 fps frames start at 0, 330 and 670 ms; the 10 ms left after
        // 1000 would last 100 ms in a browser, so the last frame takes it.
        PlanCase{"ARemainderTooShortJoinsTheLastFrame",
                 {64, 48},
                 {500, 510},
                 {{}, 3},
                 {64, 48},
                 {0, 1},
                 {670, 340}},
        PlanCase{"BothAtOnce",
                 {640, 480},
                 {250, 250, 250, 250},
                 {PictureSize{320, 320}, 2},
                 {320, 240},
                 {0, 2},
                 {500, 500}}),
    [](const ::testing::TestParamInfo<PlanCase>& row) { return std::string(row.param.name); });

struct RefusalCase {
  const char* name;
  AnimationFacts facts;
  AnimationFit fit;
  std::string said;  // the start of the refusal
  bool offersSize;
};

class FittedRefusals : public ::testing::TestWithParam<RefusalCase> {};

// A plan past the player's memory says by how much, never offers --length,
// and what it offers fits, where one more frame a second would not.
TEST_P(FittedRefusals, SayByHowMuchAndOfferWhatFits) {
  const RefusalCase& c = GetParam();
  const std::string problem = problemText(planFitted(c.facts, c.fit));
  EXPECT_THAT(problem, ::testing::StartsWith(c.said));
  EXPECT_THAT(problem, ::testing::EndsWith(" would fit"));
  EXPECT_THAT(problem, ::testing::Not(::testing::HasSubstr("--length")));
  const testing::FitOffers offers = testing::fitOffersIn(problem);
  ASSERT_TRUE(offers.framesPerSecond) << problem;
  AnimationFit slower = c.fit;
  slower.framesPerSecond = offers.framesPerSecond;
  EXPECT_TRUE(planFitted(c.facts, slower)) << problem;
  ++*slower.framesPerSecond;
  EXPECT_FALSE(planFitted(c.facts, slower)) << problem;
  ASSERT_EQ(offers.fit.has_value(), c.offersSize) << problem;
  if (!c.offersSize) return;
  const Outcome<FittedPlan> smaller = planFitted(c.facts, {offers.fit, c.fit.framesPerSecond});
  ASSERT_TRUE(smaller) << problem;
  EXPECT_GT(smaller->playerBytes, maxFramePixelBytes / 10 * 9);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, FittedRefusals,
    ::testing::Values(
        RefusalCase{"PastThePlayersMemory",
                    {"the WebP", {4000, 4000}, std::vector<std::int64_t>(100, 100)},
                    {},
                    "the WebP's 100 frames of 4000x4000 would need 1,600,000,000 bytes of the "
                    "player's memory, 526,258,176 more than the 1,073,741,824 it has; --fps ",
                    true},
        RefusalCase{"PastThePlayersFrames",
                    {"the GIF", {2, 2}, std::vector<std::int64_t>(70000, 20)},
                    {{}, 50},
                    "the GIF would make 70,000 frames of 2x2, more than the player's 65,536; "
                    "--fps ",
                    false}),
    [](const ::testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

#define SKIP_WITHOUT(command)                                            \
  if (!haveCommand(command)) {                                           \
    GTEST_SKIP() << command " is not installed: the set-up installs it"; \
  }

// An animation that `command` writes to $OUT in `dir`.
fs::path made(const TempDir& dir, const std::string& name, const std::string& command) {
  const fs::path file = dir.path() / name;
  const std::string line =
      "cd '" + dir.path().string() + "' && OUT='" + file.string() + "' && " + command;
  EXPECT_EQ(runQuietly(line), 0) << line;
  return file;
}

const std::string testPictures =
    "ffmpeg -v error -nostdin -y -f lavfi -i "
    "testsrc=size=64x48:rate=10:duration=1 ";

struct AnimationCase {
  const char* name;
  const char* file;
  std::string command;  // writes the animation to $OUT
  AnimationFit fit;
  PictureSize size;
  int frames;
  int hundredths;  // in all
};

class FittedAnimations : public ::testing::TestWithParam<AnimationCase> {};

PackSettings settingsFor(const fs::path& file, const AnimationFit& fit) {
  PackSettings settings;
  settings.animation = file;
  settings.fitted = fit;
  return settings;
}

// Fitted, the player's GIF has the planned size, frames and time in all;
// without the options it is the GIF that pack made before they were there.
TEST_P(FittedAnimations, PackToThePlannedSizeFramesAndTime) {
  SKIP_WITHOUT("ffmpeg");
  const AnimationCase& c = GetParam();
  TempDir dir;
  const fs::path file = made(dir, c.file, c.command);
  const Outcome<PackedGif> fitted = packedGif(settingsFor(file, c.fit));
  ASSERT_TRUE(fitted) << fitted.problem().text;
  const Timeline shown = playerTimeline(fitted->gif);
  EXPECT_EQ(shown.width, c.size.width);
  EXPECT_EQ(shown.height, c.size.height);
  EXPECT_EQ(shown.frames.size(), static_cast<std::size_t>(c.frames));
  EXPECT_EQ(loopHundredths(shown), c.hundredths);

  const Bytes bytes = valueOf(readWholeFile(file)).value_or(Bytes{});
  Outcome<std::unique_ptr<CanvasReader>> canvases = openCanvases(bytes);
  const PlayerRewrite plain =
      canvases ? rewriteCanvases(**canvases, {}, 0) : rewriteForPlayer(bytes, {});
  const Outcome<PackedGif> unfitted = packedGif(settingsFor(file, {}));
  ASSERT_TRUE(unfitted) << unfitted.problem().text;
  EXPECT_EQ(unfitted->gif, plain.gif.empty() ? bytes : plain.gif);
}

INSTANTIATE_TEST_SUITE_P(
    Animations, FittedAnimations,
    ::testing::Values(
        // Six frames of 70 ms: at 10 fps the fourth starts no frame, and the
        // last frame is the 20 ms left.
        AnimationCase{"GifAtARate",
                      "six.gif",
                      "convert -size 64x48 -delay 7 xc:red xc:blue xc:green xc:yellow xc:black "
                      "xc:white -loop 0 \"$OUT\"",
                      {{}, 10},
                      {64, 48},
                      5,
                      42},
        AnimationCase{"GifWithinASize",
                      "six.gif",
                      "convert -size 64x48 -delay 7 xc:red xc:blue xc:green xc:yellow xc:black "
                      "xc:white -loop 0 \"$OUT\"",
                      {PictureSize{20, 20}, {}},
                      {20, 15},
                      6,
                      42},
        AnimationCase{"WebpBoth",
                      "clip.webp",
                      testPictures + "-loop 0 \"$OUT\"",
                      {PictureSize{32, 32}, 4},
                      {32, 24},
                      4,
                      100},
        AnimationCase{"ApngWithinASize",
                      "clip.apng",
                      testPictures + "-plays 0 -f apng \"$OUT\"",
                      {PictureSize{16, 16}, {}},
                      {16, 12},
                      10,
                      100}),
    [](const ::testing::TestParamInfo<AnimationCase>& row) { return std::string(row.param.name); });

// The picture that `timeline` shows `hundredths` into it.
const RgbPicture& pictureAt(const Timeline& timeline, int hundredths) {
  for (const TimedPicture& frame : timeline.frames) {
    if (hundredths < frame.hundredths) return frame.pixels;
    hundredths -= frame.hundredths;
  }
  return timeline.frames.back().pixels;
}

class RatesOfAGif : public ::testing::TestWithParam<int> {};

// Frames of uneven times in exact colours: at any rate the player's GIF
// shows, at each of the rate's frame starts, the picture that the GIF packed
// as it is shows then.
TEST_P(RatesOfAGif, ShowAtEachFrameStartWhatTheWholeGifShows) {
  SKIP_WITHOUT("convert");
  const int rate = GetParam();
  TempDir dir;
  const fs::path file =
      made(dir, "uneven.gif",
           "convert -size 16x16 -delay 7 xc:red -delay 23 xc:blue -delay 4 xc:green xc:yellow "
           "-delay 31 xc:black -delay 9 xc:white -loop 0 \"$OUT\"");
  const Outcome<PackedGif> whole = packedGif(settingsFor(file, {}));
  ASSERT_TRUE(whole) << whole.problem().text;
  const Outcome<PackedGif> fitted = packedGif(settingsFor(file, {{}, rate}));
  ASSERT_TRUE(fitted) << fitted.problem().text;
  const Timeline all = playerTimeline(whole->gif);
  const Timeline shown = playerTimeline(fitted->gif);
  ASSERT_FALSE(shown.frames.empty());
  EXPECT_LE(shown.frames.size(), all.frames.size());
  EXPECT_EQ(loopHundredths(shown), loopHundredths(all));
  // Frame starts at the nearest hundredth; none of these rates has a half.
  for (int frame = 0;; ++frame) {
    const int start = static_cast<int>(std::lround(frame * 100.0 / rate));
    if (start >= loopHundredths(all)) break;
    EXPECT_EQ(pictureAt(shown, start), pictureAt(all, start)) << "at " << start << " cs";
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, RatesOfAGif, ::testing::Values(1, 3, 7, 10, 25, 50));

// 66,000 frames of 20 ms, more than the player counts: refused without
// the options, naming a rate, by pack and info alike, and packed at it.
TEST(FittedAnimation, AGifPastThePlayersFramesIsPackedAtTheRateItsRefusalOffers) {
  SKIP_WITHOUT("gifsicle");
  SKIP_WITHOUT("convert");
  TempDir dir;
  const fs::path file =
      made(dir, "many.gif",
           "convert -size 2x2 xc:red one.gif && convert -size 2x2 xc:blue two.gif && "
           "for i in $(seq 33000); do echo one.gif two.gif; done | "
           "xargs -s 1000000 gifsicle --no-warnings -d2 -o \"$OUT\"");
  PackSettings settings = settingsFor(file, {});
  settings.out = dir.path() / "many.exe";
  const std::string refusal = problemText(packPlayer(settings));
  EXPECT_THAT(refusal, ::testing::StartsWith("the GIF is past the player's limits: it would need "
                                             "66,000 frames (at most 65,536)"));
  EXPECT_FALSE(fs::exists(settings.out));
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(runInfo(file, {out, err}), exitRefused);
  EXPECT_EQ(err.str(), "error: " + refusal + "\n");

  const testing::FitOffers offers = testing::fitOffersIn(refusal);
  settings.fitted = {offers.fit, offers.framesPerSecond};
  ASSERT_TRUE(settings.fitted.framesPerSecond) << refusal;
  EXPECT_FALSE(settings.fitted.fit) << refusal;
  const Outcome<PackedGif> packed = packedGif(settings);
  ASSERT_TRUE(packed) << packed.problem().text;
  const Timeline shown = playerTimeline(packed->gif);
  EXPECT_LE(shown.frames.size(), static_cast<std::size_t>(maxFrameCount));
  EXPECT_GT(shown.frames.size(), static_cast<std::size_t>(maxFrameCount) / 10 * 9);
  EXPECT_EQ(loopHundredths(shown), 66000 * 2);

  std::ostringstream fittedOut;
  std::ostringstream fittedErr;
  EXPECT_EQ(runInfo(file, {fittedOut, fittedErr}, {}, settings.fitted), exitSuccess)
      << fittedErr.str();
  // Frames that show the colour of the one before are one image.
  const Outcome<AnimationFacts> facts =
      animationFacts(valueOf(readWholeFile(file)).value_or(Bytes{}));
  ASSERT_TRUE(facts) << facts.problem().text;
  const Outcome<FittedPlan> plan = planFitted(*facts, settings.fitted);
  ASSERT_TRUE(plan) << plan.problem().text;
  EXPECT_LE(shown.frames.size(), plan->shown.size());
  EXPECT_THAT(fittedOut.str(),
              ::testing::HasSubstr(grouped(plan->shown.size()) + " frames over 1320 s"));
  ++*settings.fitted.framesPerSecond;
  const std::string faster = problemText(packedGif(settings));
  EXPECT_THAT(faster, ::testing::StartsWith("the GIF would make 66,000 frames of 2x2"));
  std::ostringstream fasterErr;
  EXPECT_EQ(runInfo(file, {out, fasterErr}, {}, settings.fitted), exitRefused);
  EXPECT_EQ(fasterErr.str(), "error: " + faster + "\n");
}

}  // namespace
}  // namespace tamrivo::tool
