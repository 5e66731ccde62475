// The maker's logic, with Win32 at the edge: which controls it offers, how it
// keeps one background run current, the preview played with the player's own
// reading and stepping, and the pipeline calls that make the player.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "maker/choices.h"
#include "maker/job_tickets.h"
#include "maker/jobs.h"
#include "maker/preview.h"
#include "support/gif_bytes.h"
#include "support/gif_testing.h"
#include "support/temp_dir.h"
#include "support/tool_process.h"
#include "tools/foundation/grouped_number.h"
#include "tools/player_file/player_lookup.h"

namespace tamrivo::maker {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::operator+;

// --- Background runs -------------------------------------------------------

TEST(MakerJobTickets, StartingARunCancelsTheOneBeforeAndDropsItsReport) {
  JobTickets tickets;
  // The tests know a run by two things in its ticket: the number, which decides whose report
  // counts, and the cancel flag, which the run itself can poll. The two move separately, so both
  // are checked after each step below.
  const JobTicket first = tickets.start();
  EXPECT_TRUE(tickets.isCurrent(first.number));
  EXPECT_FALSE(first.isCancelled());

  // One call to start does two jobs: it raises the cancel flag that the first ticket still sees,
  // and it moves the current number on to the new run. Either alone would leave an old run working
  // for nothing or let its result overwrite the newer one.
  const JobTicket second = tickets.start();
  EXPECT_TRUE(first.isCancelled());
  EXPECT_FALSE(second.isCancelled());
  EXPECT_FALSE(tickets.isCurrent(first.number)) << "the older run's report is dropped";
  EXPECT_TRUE(tickets.isCurrent(second.number));

  // finish takes the number so that it can tell whose report this is. Without that comparison the
  // superseded run would mark the maker idle while the second run is still at work.
  tickets.finish(first.number);  // a late report of the older run changes nothing
  EXPECT_TRUE(tickets.running());
  tickets.finish(second.number);
  EXPECT_FALSE(tickets.running());
  EXPECT_FALSE(second.isCancelled()) << "a run that ended is not cancelled after";
}

// requestCancel and stop both raise the run's cancel flag, but they differ in what happens to its
// report. After requestCancel the run still counts as running and its finish is accepted; after
// stop its number is dropped at once, so a report that comes later is ignored.
TEST(MakerJobTickets, ACancelRequestKeepsTheRunCurrentUntilItReports) {
  JobTickets tickets;
  const JobTicket run = tickets.start();
  tickets.requestCancel();
  EXPECT_TRUE(run.isCancelled());
  EXPECT_TRUE(tickets.isCurrent(run.number)) << "only its report says whether it wrote a player";
  tickets.finish(run.number);
  EXPECT_FALSE(tickets.running());

  const JobTicket stopped = tickets.start();
  tickets.stop();
  EXPECT_TRUE(stopped.isCancelled());
  EXPECT_FALSE(tickets.isCurrent(stopped.number));
  EXPECT_FALSE(tickets.isCurrent(0)) << "0 is never a run";
}

// --- What the window offers ------------------------------------------------

struct EnabledCase {
  // Becomes the last part of the test's name through the generator in INSTANTIATE_TEST_SUITE_P.
  // GoogleTest wants such names unique and made of letters and digits, so a new row needs a name
  // without spaces.
  const char* name;
  // The inputs: the first three say which files are chosen, keepGif is the option that leaves the
  // GIF as it is.
  bool gif, wave, midi, keepGif;
  // Filled by position in the rows: making, the GIF's standing, sound refused, tune refused.
  // {false, fine, false, true} is thus an idle maker with a good GIF and a refused tune; an empty
  // {} is an idle maker with nothing judged.
  Standing standing;
  // What the window should then offer. options stands for the background and dither controls
  // together, which the test expects to go on and off as one.
  bool clearGif, clearWave, clearMidi, options, makePlayer, cancel;
  // Empty when Make is on, and also while a player is being made: in the Making row Make is off,
  // yet there is nothing for the user to put right.
  const char* whyNoMake;
};

// Short names that keep each row of the table below readable.
constexpr GifStanding judging = GifStanding::judging;
constexpr GifStanding cancelled = GifStanding::cancelled;
constexpr GifStanding fine = GifStanding::fine;
constexpr GifStanding refused = GifStanding::refused;

// A row a case.
// clang-format off
const EnabledCase enabledCases[] = {
    {"Nothing", false, false, false, false, {},
     false, false, false, true, false, false, "Add an animation to make a player."},
    {"SoundAlone", false, true, false, false, {},
     false, true, false, true, false, false, "Add an animation to make a player."},
    {"GifJudged", true, false, false, false, {false, fine},
     true, false, false, true, true, false, ""},
    {"GifBeingJudged", true, false, false, false, {false, judging},
     true, false, false, true, false, true, "Make waits for the preview."},
    {"PreviewCancelled", true, false, false, false, {false, cancelled},
     true, false, false, true, false, false,
     "The preview was cancelled: choose the animation or an option again."},
    {"GifRefused", true, false, false, false, {false, refused},
     true, false, false, true, false, false, "The animation is refused: see Summary."},
    {"SoundRefused", true, true, false, false, {false, fine, true},
     true, true, false, true, false, false, "The sound is refused: see Messages."},
    {"TuneRefused", true, false, true, false, {false, fine, false, true},
     true, false, true, true, false, false, "The tune is refused: see Messages."},
    {"AllThree", true, true, true, false, {false, fine},
     true, true, true, true, true, false, ""},
    {"GifKept", true, false, false, true, {false, fine},
     true, false, false, false, true, false, ""},
    {"Making", true, true, false, false, {true, fine},
     false, false, false, false, false, true, ""},
};
// clang-format on

class MakerControls : public ::testing::TestWithParam<EnabledCase> {};

TEST_P(MakerControls, FollowTheChoicesAndSayWhyMakeIsOff) {
  const EnabledCase& c = GetParam();
  Choices choices;
  // The test creates no file of these names. What the rows vary is whether a path is set, and the
  // verdict on a file's content comes in through the standing.
  if (c.gif) choices.animation = "a.gif";
  if (c.wave) choices.wave = "a.wav";
  if (c.midi) choices.midi = "a.mid";
  choices.keepGif = c.keepGif;
  const EnabledControls enabled = enabledControls(choices, c.standing);
  // The array's order is animation, wave, midi, the same as the clear columns of a row. A clear
  // button is on when its file is chosen and no player is being made.
  EXPECT_EQ(enabled.clear, (std::array<bool, 3>{c.clearGif, c.clearWave, c.clearMidi}));
  // Browsing depends on nothing but making: a refused or half-judged file can still be replaced,
  // which is the way out of a refusal.
  for (const bool browse : enabled.browse) EXPECT_EQ(browse, !c.standing.making);
  // Background and dither go off with keepGif, since a GIF kept as it is has no use for them. They
  // stay on with no animation chosen, as the Nothing and SoundAlone rows show, so they can be set
  // beforehand.
  EXPECT_EQ(enabled.background, c.options);
  EXPECT_EQ(enabled.dither, c.options);
  // Unlike the two options above, this one must stay on while it is ticked, or it could not be
  // unticked again.
  EXPECT_EQ(enabled.keepGif, !c.standing.making);
  EXPECT_EQ(enabled.clipFields, !c.standing.making);
  EXPECT_EQ(enabled.makePlayer, c.makePlayer);
  EXPECT_EQ(enabled.whyNoMake, c.whyNoMake);
  // There are two things to cancel, the judging of a GIF and the making of a player, so the
  // GifBeingJudged and Making rows are the ones that expect it on.
  EXPECT_EQ(enabled.cancel, c.cancel);
}

INSTANTIATE_TEST_SUITE_P(Choices, MakerControls, ::testing::ValuesIn(enabledCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The clip's size and rate fields are pack's --fit and --fps: what pack
// takes is taken, anything else refused with what the fields take.
TEST(MakerClipFields, TakeWhatPackTakesAndStartAtItsDefaults) {
  // An empty ClipChoices turned into field texts. No chosen rate becomes an empty text, and
  // clipChoicesFrom below reads an empty rate back as no choice.
  const ClipFields defaults = clipFieldsOf({});
  EXPECT_EQ(defaults.width, "640");
  EXPECT_EQ(defaults.height, "480");
  EXPECT_EQ(defaults.rate, "") << "the clip's own rate, at most 25";
  const struct {
    ClipFields fields;
    tool::PictureSize fit;
    std::optional<int> rate;
    // A null refusal marks a row whose fields are taken; in the other rows fit and rate are left
    // empty and not looked at.
    const char* refusal;  // its start; none when taken
  } cases[] = {
      {{"320", "240", ""}, {320, 240}, std::nullopt, nullptr},
      {{"64", "48", "10"}, {64, 48}, 10, nullptr},
      {{"64", "48", "50"}, {64, 48}, 50, nullptr},
      {{"64", "48", "51"}, {}, {}, "A clip's frames a second are a whole number from 1 to 50"},
      {{"64", "48", "0"}, {}, {}, "A clip's frames a second"},
      {{"64", "48", "2.5"}, {}, {}, "A clip's frames a second"},
      {{"0", "48", ""}, {}, {}, "A clip's size is two whole numbers"},
      {{"64", "", ""}, {}, {}, "A clip's size is two whole numbers"},
      {{"-64", "48", ""}, {}, {}, "A clip's size is two whole numbers"},
      {{"640x", "480", ""}, {}, {}, "A clip's size is two whole numbers"},
  };
  // The choices held before the fields are read. The rate of 12 shows that an empty rate field
  // clears an earlier choice: the 320 by 240 row expects no rate, not 12. from has no field of its
  // own, so it must come through unchanged.
  tool::ClipChoices before;
  before.framesPerSecond = 12;
  before.from = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields.width + "x" + c.fields.height + " at " + c.fields.rate);
    const tool::Outcome<tool::ClipChoices> taken = clipChoicesFrom(before, c.fields);
    if (c.refusal) {
      ASSERT_FALSE(taken);
      // Matching the start is enough: it tells a refusal of the size from one of the rate, while
      // the rest of the sentence can change without touching the table.
      EXPECT_THAT(taken.problem().text, ::testing::StartsWith(c.refusal));
      continue;
    }
    ASSERT_TRUE(taken) << taken.problem().text;
    EXPECT_EQ(taken->fit.width, c.fit.width);
    EXPECT_EQ(taken->fit.height, c.fit.height);
    EXPECT_EQ(taken->framesPerSecond, c.rate);
    EXPECT_EQ(taken->from, 2) << "what the fields do not hold stays";
  }
}

// The first flag says that a player is being made, the second that the player already made holds
// the present choices. The last call sets both, and the question about the running make wins.
TEST(MakerClosing, AsksOnlyWhenClosingLosesSomething) {
  Choices none;
  Choices chosen;
  chosen.wave = "a.wav";
  EXPECT_EQ(closingQuestion(none, false, false), "") << "nothing chosen";
  EXPECT_EQ(closingQuestion(chosen, false, true), "") << "the player holds the choices";
  EXPECT_EQ(closingQuestion(chosen, false, false),
            "No player is made of the chosen files yet. Close Tamrivo Maker anyway?");
  EXPECT_EQ(closingQuestion(chosen, true, true),
            "A player is being made. Stop making it and close Tamrivo Maker?");
}

// --- The preview -----------------------------------------------------------

const HWND view = reinterpret_cast<HWND>(std::uintptr_t{0x7e10});

class MakerPreview : public ::testing::Test {
 protected:
  // The recorded calls and pending timers are shared by the tests, so without a reset the counts
  // below would include those of the test before.
  void SetUp() override { standin::reset(); }
  void TearDown() override { clearPreview(preview); }

  Preview preview;
};

// Follows the two frames through one cycle of the timer: showing the GIF draws frame 0 and arms a
// timer, and the message of that timer draws frame 1 and arms the next.
TEST_F(MakerPreview, StepsWithThePlayersTimerAndDelays) {
  ASSERT_TRUE(showPreview(preview, testing::twoFrameGif, view));
  EXPECT_EQ(testing::pixelsTopDown(preview.core.canvas), (Bytes{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ(preview.core.currentFrameIndex, 0);
  const UINT firstTimer = preview.timer.frameTimerId;
  ASSERT_NE(firstTimer, 0u);
  ASSERT_EQ(standin::callsNamed("timeSetEvent").size(), 1u);
  // rfind with position 0 tests for a prefix. The arguments after the delay are left out, as they
  // are no part of what this test is about. GIF delays count hundredths of a second and
  // timeSetEvent milliseconds, so 10 becomes 100.
  EXPECT_EQ(standin::callsNamed("timeSetEvent")[0].rfind("timeSetEvent(100, ", 0), 0u)
      << "the first frame's delay of 10 hundredths";

  // A timer's message can still arrive after the timer was replaced. Comparing its id with the
  // pending one keeps such a message from skipping a frame ahead of time.
  stepPreview(preview, view, firstTimer + 1);
  EXPECT_EQ(preview.core.currentFrameIndex, 0) << "a timer that is not the pending one";
  stepPreview(preview, view, firstTimer);
  EXPECT_EQ(preview.core.currentFrameIndex, 1);
  ASSERT_EQ(standin::callsNamed("timeSetEvent").size(), 2u);
  EXPECT_EQ(standin::callsNamed("timeSetEvent")[1].rfind("timeSetEvent(200, ", 0), 0u);
  EXPECT_TRUE(standin::callsNamed("PlaySoundW").empty()) << "the preview plays no sound";
  // Two calls, one from showPreview and one from the step that was accepted: the step with the
  // wrong id must not repaint. The null rectangle means the whole client area, and the 0 asks for
  // no erasing, which would flicker.
  EXPECT_EQ(standin::callsNamed("InvalidateRect"),
            std::vector<std::string>(2, "InvalidateRect(0x7e10, null, 0)"))
      << "each frame repaints the whole view, where the canvas is scaled";
  EXPECT_TRUE(standin::callsNamed("GetScrollPos").empty()) << "the view has no scroll bars";
}

// The timer service takes at most 65,535 ms under Wine: a 70 s frame is
// waited for in pieces, all of it, as the player waits for it.
TEST_F(MakerPreview, WaitsTheWholeOfAFrameLongerThanTheTimerTakes) {
  // The delays are 7000 and 5 hundredths, so 70,000 ms and 50 ms. The second image starts its
  // colour pattern at index 2, which tells the two frames apart in the canvas check at the end.
  const Bytes gif = testing::gifHeader(3, 2, 0x81) + testing::graphicControl(7000) +
                    testing::image(0, 0, 3, 2) + testing::graphicControl(5) +
                    testing::image(0, 0, 3, 2, 2) + testing::trailer;
  ASSERT_TRUE(showPreview(preview, gif, view));
  // Runs until the frame changes, however many pieces the wait takes. The ASSERT inside ends the
  // loop if no timer is pending; without it a preview that stopped would hang the test.
  while (preview.core.currentFrameIndex == 0) {
    // Read before firing, since the step has to be given the id of the timer that fired, and that
    // step arms a new one.
    const UINT pending = preview.timer.frameTimerId;
    ASSERT_TRUE(standin::firePendingTimer()) << "the preview stopped on frame 0";
    stepPreview(preview, view, pending);
  }
  // The first piece is the longest wait allowed, the second the remaining 4,465 ms. Capping the
  // delay without counting the rest would show the frame for too short a time.
  EXPECT_EQ(standin::requestedTimerDelays(), (std::vector<UINT>{65535, 70000 - 65535, 50}))
      << "frame 0's 70 s in two pieces, then frame 1's own wait";
  EXPECT_EQ(standin::callsNamed("InvalidateRect").size(), 2u) << "the pieces draw nothing";
  EXPECT_EQ(testing::pixelsTopDown(preview.core.canvas), (Bytes{2, 3, 0, 1, 2, 3}));
}

// Changing the GIF has to end the old animation in two ways: its timer is killed, and a message
// that the timer had already sent must find no match in the new state.
TEST_F(MakerPreview, AnotherGifStartsFromItsFirstFrameAndTheOldTimerStops) {
  ASSERT_TRUE(showPreview(preview, testing::twoFrameGif, view));
  const UINT oldTimer = preview.timer.frameTimerId;
  ASSERT_TRUE(showPreview(preview, testing::threeByTwoGif, view));
  EXPECT_EQ(standin::pendingTimerCount(), 0) << "one frame arms no timer, the old one is gone";
  EXPECT_EQ(standin::callsNamed("timeKillEvent"),
            (std::vector<std::string>{"timeKillEvent(" + std::to_string(oldTimer) + ")"}));
  EXPECT_EQ(preview.core.currentFrameIndex, 0);
  stepPreview(preview, view, oldTimer);
  EXPECT_EQ(preview.core.currentFrameIndex, 0) << "a message of the old timer steps nothing";
}

TEST_F(MakerPreview, ShowsNothingOfWhatThePlayerWouldNotShow) {
  const Bytes noGlobalTable =
      testing::gifHeader(3, 2, 0) + testing::image(0, 0, 3, 2) + Bytes{0x3B};
  for (const Bytes& gif : {Bytes{}, Bytes{'G', 'I', 'F'}, noGlobalTable}) {
    // A working preview comes first each time, so that there is a canvas and a pending timer to
    // get rid of. Starting from an empty preview, the checks below would hold even if a failed
    // showPreview cleaned up nothing.
    ASSERT_TRUE(showPreview(preview, testing::twoFrameGif, view));
    EXPECT_FALSE(showPreview(preview, gif, view));
    EXPECT_FALSE(preview.showing);
    EXPECT_EQ(preview.core.canvas.pixels, nullptr);
    EXPECT_EQ(standin::pendingTimerCount(), 0);
  }
}

struct PlacementCase {
  int pictureWidth, pictureHeight, areaWidth, areaHeight;
  // In the order x, y, width, height, scale, shrink. At least one of scale and shrink is 1 in the
  // rows that have a picture: it is either enlarged or reduced.
  Placement expected;
  const char* words;
};

// The smaller of the two whole ratios decides. For 16 × 16 in 100 × 50 these are 6 and 3, so the
// picture is 48 × 48 and half of the remaining 52 and 2 gives the corner (26, 1). For 4000 × 4000
// in 326 × 264 the height needs more than 15 steps, so it takes 16, and 250 × 250 lies at (38, 7).
TEST(MakerPreviewPlacement, WholeScalesUpOrWholeStepsDownCentred) {
  const PlacementCase cases[] = {
      {16, 16, 100, 50, {26, 1, 48, 48, 3, 1}, "at 300%"},  // the height decides
      {16, 8, 64, 64, {0, 16, 64, 32, 4, 1}, "at 400%"},    // the width decides
      {16, 16, 16, 16, {0, 0, 16, 16, 1, 1}, "at 100%"},    // exactly 1:1
      {40, 30, 20, 50, {0, 17, 20, 15, 1, 2}, "at 50%"},    // too wide: every second pixel
      {4000, 4000, 326, 264, {38, 7, 250, 250, 1, 16}, "at 6%"},
      {300, 100, 100, 100, {0, 33, 100, 33, 1, 3}, "at 33%"},
      {0, 0, 20, 20, {}, "at 100%"},  // nothing to place
  };
  for (const PlacementCase& c : cases) {
    const Placement place =
        placePicture(c.pictureWidth, c.pictureHeight, c.areaWidth, c.areaHeight);
    SCOPED_TRACE(std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight) + " in " +
                 std::to_string(c.areaWidth) + "x" + std::to_string(c.areaHeight));
    EXPECT_EQ(place.x, c.expected.x);
    EXPECT_EQ(place.y, c.expected.y);
    EXPECT_EQ(place.width, c.expected.width);
    EXPECT_EQ(place.height, c.expected.height);
    EXPECT_EQ(place.scale, c.expected.scale);
    EXPECT_EQ(place.shrink, c.expected.shrink);
    // Holds in every row whatever the expected numbers say, so a slip in a new row's arithmetic
    // shows up here.
    EXPECT_LE(place.x + place.width, std::max(c.areaWidth, 0)) << "it fits";
    EXPECT_LE(place.y + place.height, std::max(c.areaHeight, 0)) << "it fits";
    // The percentage is scale over shrink, rounded down: 1 in 16 is 6.25 and reads 6%, 1 in 3
    // reads 33%. An empty placement still reads 100%.
    EXPECT_EQ(scaleWords(place), c.words);
  }
}

// --- The pipeline calls ----------------------------------------------------

// 8 × 6, four greys: a frame over the screen, then one in the middle with a
// transparent index and disposal to background, so that pack rewrites it.
Bytes transparentDisposalGif() {
  using namespace testing;
  // In 2 << 2 | 1 the 2 is the disposal method, which sits from bit 2 up, and the 1 is the
  // transparency flag. With three delays of 10 hundredths a pass lasts 0.3 s, which the summary
  // test expects.
  return gifHeader(8, 6, 0x81) + graphicControl(10) + image(0, 0, 8, 6) +
         graphicControl(10, 2 << 2 | 1) + image(2, 2, 4, 3, 0) + graphicControl(10) +
         image(0, 0, 2, 2, 3) + Bytes{0x3B};
}

// A RIFF WAVE of 8-bit mono PCM with four samples.
Bytes tinyWave() {
  // The sizes are little-endian and must agree: 40 counts what follows the RIFF size, 4 for WAVE,
  // 24 for the fmt chunk and 12 for the data chunk. 0x40, 0x1F is 8,000, both the sample rate and
  // the bytes a second. The channel count starts at byte 22, where a later test changes it.
  return testing::bytesOf("RIFF") + Bytes{40, 0, 0, 0} + testing::bytesOf("WAVEfmt ") +
         Bytes{16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0} +
         testing::bytesOf("data") + Bytes{4, 0, 0, 0, 0x80, 0x90, 0x70, 0x80};
}

// Choices that makePlayer accepts as they stand, in a fresh folder for each test. Tests change one
// thing and watch the outcome, the files written, or both.
class MakerJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    choices.animation = dir.write("in.gif", transparentDisposalGif());
    choices.wave = dir.write("in.wav", tinyWave());
    // The same colour as the #102030 that the tests hand to pack; the two have to change together
    // or the byte comparisons fail.
    choices.background = tool::rgb(0x10, 0x20, 0x30);
  }

  // Counts the folder's entries whatever their names, so a comparison before and after a run also
  // catches a half-written or temporary file that the test could not name.
  std::size_t filesInDir() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
  }

  testing::TempDir dir;
  Choices choices;
  // Passed by reference to the jobs, which read it as they work. It is atomic so that it can be
  // set while a job runs.
  std::atomic<bool> cancel{false};
};

// The maker calls the pipeline directly and pack runs as the tool, with the same choices given as
// options. Equal bytes show that the two ways in have not drifted apart, and the summary is then
// compared line by line with what pack printed.
TEST_F(MakerJobs, MakesByteForByteThePlayerThatPackWrites) {
  for (const bool dither : {false, true}) {
    choices.dither = dither;
    const fs::path made = dir.path() / "made.exe";
    const fs::path packed = dir.path() / "packed.exe";
    const MakeOutcome outcome = makePlayer(choices, made, cancel);
    ASSERT_TRUE(outcome.problem.empty()) << outcome.problem;
    EXPECT_EQ(outcome.out, made);
    std::vector<std::string> pack = {"pack",         choices.animation.string(),
                                     "--wav",        choices.wave.string(),
                                     "--background", "#102030",
                                     "-o",           packed.string()};
    if (dither) pack.push_back("--dither");
    const std::string said = testing::toolOutput(pack);
    ASSERT_TRUE(fs::exists(packed)) << said;
    EXPECT_EQ(testing::readAll(made), testing::readAll(packed)) << "dither " << dither;
    EXPECT_NE(outcome.summary.find("GIF: rewritten for the player"), std::string::npos)
        << outcome.summary;
    // Where it is and its size once, then what it holds and pack's own lines.
    std::istringstream lines(outcome.summary);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "The player is written: " + made.string() + ", " +
                        tool::grouped(fs::file_size(made)) + " bytes.");
    std::getline(lines, line);
    ASSERT_EQ(line.rfind("It holds the stub (", 0), 0u) << line;
    // Takes the 9 characters of "It holds " off the front and the full stop off the end, hence
    // size less 10. What remains must stand in pack's output after a colon and up to the end of a
    // line.
    EXPECT_NE(said.find(": " + line.substr(9, line.size() - 10) + "\n"), std::string::npos)
        << line << "\nnot in:\n"
        << said;
    // The lines left over must be pack's own, whole to the line's end.
    while (std::getline(lines, line)) {
      EXPECT_EQ(line.find(made.string()), std::string::npos) << "the path once: " << line;
      EXPECT_NE(said.find(line + "\n"), std::string::npos) << line << "\nnot in:\n" << said;
    }
  }
}

TEST_F(MakerJobs, ThePreviewIsTheGifThatThePlayerGets) {
  for (const bool keepGif : {false, true}) {
    choices.keepGif = keepGif;
    const PreviewOutcome preview = preparePreview(choices, cancel);
    ASSERT_TRUE(preview.problem.empty()) << preview.problem;
    ASSERT_NE(preview.prepared, nullptr);
    const fs::path made = dir.path() / (keepGif ? "kept.exe" : "rewritten.exe");
    ASSERT_TRUE(makePlayer(choices, made, cancel).problem.empty());
    // Reads the GIF back out of the finished player file, so the preview is compared with what was
    // really written and not with what the maker meant to write.
    const auto played = tool::readFoundPayload(made, tool::gifKind);
    ASSERT_TRUE(played) << played.problem().text;
    const Bytes& shown = preview.prepared->packed.gif;
    EXPECT_EQ(shown, *played) << "keep " << keepGif;
    // The comparison works both ways: with keepGif the bytes must be the source's, and without it
    // they must differ, or the rewrite did not take place.
    EXPECT_EQ(shown == transparentDisposalGif(), keepGif);
  }
}

// Make after a preview writes the GIF the preview prepared, not one
// prepared again: the GIF file is gone by then, and the player is still
// pack's. A GIF prepared for other choices is never used.
TEST_F(MakerJobs, AMakeAfterThePreviewWritesThePreparedGifAsPackWould) {
  const PreviewOutcome preview = preparePreview(choices, cancel);
  ASSERT_NE(preview.prepared, nullptr) << preview.problem;
  const fs::path packed = dir.path() / "packed.exe";
  // pack needs the GIF file, so it runs before the file is removed.
  const std::string said =
      testing::toolOutput({"pack", choices.animation.string(), "--wav", choices.wave.string(),
                           "--background", "#102030", "-o", packed.string()});
  ASSERT_TRUE(fs::exists(packed)) << said;
  const Bytes gif = testing::readAll(choices.animation);
  // With the source gone, the make below can succeed only from the GIF that the preview holds.
  fs::remove(choices.animation);
  const fs::path made = dir.path() / "made.exe";
  // The empty braces stand for no progress callback. The prepared GIF is lent as a plain pointer,
  // so the preview outcome must outlive the call.
  const MakeOutcome outcome = makePlayer(choices, made, cancel, {}, preview.prepared.get());
  ASSERT_TRUE(outcome.problem.empty()) << outcome.problem;
  EXPECT_EQ(testing::readAll(made), testing::readAll(packed));
  EXPECT_NE(outcome.summary.find(preview.prepared->packed.report), std::string::npos)
      << outcome.summary;

  // Put back because a prepared GIF that does not fit the choices has to be prepared afresh from
  // the file.
  dir.write("in.gif", gif);
  const struct {
    const char* what;
    void (*change)(Choices&);
  } changes[] = {
      {"background", [](Choices& c) { c.background = tool::rgb(0xF0, 0xE0, 0xD0); }},
      {"keep", [](Choices& c) { c.keepGif = true; }},
  };
  // Each change makes the prepared GIF stale. The player made with it on offer must equal the one
  // made without it, which shows that makePlayer compares the choices and falls back to the file.
  for (const auto& c : changes) {
    Choices changed = choices;
    c.change(changed);
    const fs::path fresh = dir.path() / "fresh.exe";
    const fs::path stale = dir.path() / "stale.exe";
    ASSERT_TRUE(makePlayer(changed, fresh, cancel).problem.empty()) << c.what;
    ASSERT_TRUE(makePlayer(changed, stale, cancel, {}, preview.prepared.get()).problem.empty())
        << c.what;
    // Guards the next check: if the change had no effect on the player, a stale GIF used by
    // mistake would go unnoticed.
    EXPECT_NE(testing::readAll(fresh), testing::readAll(made)) << c.what << " changes the GIF";
    EXPECT_EQ(testing::readAll(stale), testing::readAll(fresh)) << c.what;
  }
}

// The same GIF both ways. The rewritten one is described by its new form; the kept one by its own
// frames and length, followed by at least one warning.
TEST_F(MakerJobs, TheSummarySaysWhatPackSaysAndEveryWarning) {
  const PreviewOutcome rewritten = preparePreview(choices, cancel);
  EXPECT_EQ(rewritten.summary.rfind(
                "GIF: rewritten for the player: canvas 8x6, 3 frames, plays once, ", 0),
            0u)
      << rewritten.summary;
  choices.keepGif = true;
  const PreviewOutcome kept = preparePreview(choices, cancel);
  EXPECT_EQ(kept.summary.rfind("GIF: kept as it is: 3 frames of 8 × 6, 0.3 s a pass\n", 0), 0u)
      << kept.summary;
  EXPECT_NE(kept.summary.find("warning: "), std::string::npos)
      << "the player shows the kept GIF otherwise than a browser: " << kept.summary;
}

TEST_F(MakerJobs, ACancelledRunLeavesNoFile) {
  const std::size_t before = filesInDir();
  // Set before the run starts, so this covers a cancel that comes before any work;
  // ACancelDuringTheRewriteLeavesNoFile covers one in the middle.
  cancel = true;
  const MakeOutcome outcome = makePlayer(choices, dir.path() / "cancelled.exe", cancel);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_TRUE(outcome.problem.empty()) << "a cancel is no error: " << outcome.problem;
  EXPECT_TRUE(outcome.out.empty());
  EXPECT_EQ(filesInDir(), before);
}

// `frames` images of 64 × 64, each through a local table of 256 colours of
// its own: thousands of colours in all, so that the rewrite quantises them
// and reports its progress frame by frame.
Bytes manyColourGif(int frames) {
  using namespace testing;
  Bytes gif = gifHeader(64, 64, 0x80);
  for (int frame = 0; frame < frames; ++frame) {
    Bytes table;
    for (int colour = 0; colour < 256; ++colour) {
      // Red and blue follow the colour, green the frame. Steps of 8 keep green different for up to
      // 32 frames, so no colour is shared between frames: 8 frames give 2,048 colours and 30 give
      // 7,680.
      table.insert(table.end(),
                   {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(frame * 8),
                    static_cast<std::uint8_t>(255 - colour)});
    }
    std::vector<std::uint8_t> pixels(64 * 64);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Uses all 256 colours of the table and moves the pattern on by one index a frame.
      pixels[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(frame)) % 256);
    }
    // 0x87 sets the local table flag, with a size field of 7 for 2 to the power 8 colours: 768
    // bytes of table have to follow at once. The 8 given to compressImageData matches the 256
    // indexes.
    gif = gif + graphicControl(5) +
          Bytes{0x2C, 0, 0, 0, 0, 64, 0, 64, 0, 0x87} +  // at (0, 0), 64 × 64, local table of 256
          table + tool::compressImageData(pixels, 8);
  }
  return gif + Bytes{0x3B};
}

TEST_F(MakerJobs, OneBarRisesOverTheWholeMake) {
  choices.animation = dir.write("long.gif", manyColourGif(8));
  std::vector<int> shown;
  // The values are parts in a thousand over both stages. The first must lie in the first half,
  // which belongs to reading, and the last must be exactly 1000, so that the bar does not end
  // short.
  const MakeOutcome outcome = makePlayer(choices, dir.path() / "long.exe", cancel,
                                         [&](int permille) { shown.push_back(permille); });
  ASSERT_TRUE(outcome.problem.empty()) << outcome.problem;
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "it never falls back";
  EXPECT_LE(shown.front(), 500);
  EXPECT_EQ(shown.back(), 1000);
}

// Reading fills 0 to 500 and writing 500 to 1000. Writing 1 of 4 is 500 plus a quarter of 500, so
// 625. A count past its total is held at the end, and a total of 0 must not be divided by.
TEST(MakerProgress, TheStagesShareOneBar) {
  EXPECT_EQ(overallPermille("reading", 0, 10), 0);
  EXPECT_EQ(overallPermille("reading", 10, 10), 500);
  EXPECT_EQ(overallPermille("writing", 1, 4), 625);
  EXPECT_EQ(overallPermille("writing", 4, 4), 1000);
  EXPECT_EQ(overallPermille("writing", 9, 4), 1000) << "never past the end";
  EXPECT_EQ(overallPermille("reading", 3, 0), 0) << "no total, no progress";
}

TEST_F(MakerJobs, ACancelDuringTheRewriteLeavesNoFile) {
  // 30 frames leave plenty to do after the second report, so the cancel falls inside the rewrite.
  choices.animation = dir.write("long.gif", manyColourGif(30));
  const std::size_t before = filesInDir();
  int reports = 0;
  const MakeOutcome outcome = makePlayer(choices, dir.path() / "long.exe", cancel, [&](int) {
    if (++reports == 2) cancel = true;
  });
  // Without a second report the flag would never be set and the checks below would say nothing
  // about a cancel. More may follow, since a run need not stop at once.
  EXPECT_GE(reports, 2);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_TRUE(outcome.problem.empty()) << outcome.problem;
  EXPECT_EQ(filesInDir(), before);
}

TEST_F(MakerJobs, RefusalsComeInTheToolsWords) {
  choices.wave = choices.animation;  // a GIF given as the sound
  const MakeOutcome badSound = makePlayer(choices, dir.path() / "bad.exe", cancel);
  EXPECT_FALSE(badSound.problem.empty());
  // A refusal and a cancel are told apart by these two fields: a refusal fills problem and leaves
  // cancelled false, a cancel does the reverse.
  EXPECT_FALSE(badSound.cancelled);
  EXPECT_FALSE(fs::exists(dir.path() / "bad.exe"));

  choices.animation = dir.path() / "missing.gif";
  // The wave is still the GIF from above, yet the problem must name the missing animation.
  const PreviewOutcome missing = preparePreview(choices, cancel);
  EXPECT_NE(missing.problem.find("missing.gif"), std::string::npos) << missing.problem;
  EXPECT_EQ(missing.prepared, nullptr);
}

TEST_F(MakerJobs, EveryFileGivenAtOnceThatGoesNowhereIsNamedWithItsReason) {
  Choices placed;
  const fs::path notes = dir.write("notes.txt", testing::bytesOf("hello\n"));
  const fs::path empty = dir.write("empty.gif", {});
  const fs::path ogg = dir.write("song.ogg", testing::bytesOf("OggS") + Bytes(40, 0));
  // Five files go in and two find a place. The three refusals come back in the order given, and a
  // refusal does not stop the files after it.
  const std::vector<std::string> refusals =
      placeFiles(placed, {notes, choices.animation, empty, ogg, choices.wave});
  EXPECT_EQ(placed.animation, choices.animation);
  EXPECT_EQ(placed.wave, choices.wave) << "a sound after a refused one still goes in";
  ASSERT_EQ(refusals.size(), 3u);
  EXPECT_EQ(refusals[0].rfind("notes.txt is a text file. ", 0), 0u) << refusals[0];
  EXPECT_EQ(refusals[1].rfind("empty.gif is an empty file. ", 0), 0u) << refusals[1];
  EXPECT_EQ(
      refusals[2].rfind("song.ogg: the sound is an Ogg file, which the player cannot play", 0), 0u)
      << refusals[2];
}

TEST_F(MakerJobs, TheSoundAndTuneAreCheckedAsTheyAreAdded) {
  const InputCheck sound = checkInput(choices, tool::InputKind::sound);
  EXPECT_EQ(sound.refusal, "");
  EXPECT_EQ(sound.report.rfind("sound: PCM WAV, 8-bit, 8,000 Hz mono", 0), 0u) << sound.report;

  // A WAV of no channels, and a tune cut short inside its header.
  Bytes silent = tinyWave();
  // The low byte of the channel count; the high byte is 0 already, so the header now says no
  // channels.
  silent[22] = 0;
  choices.wave = dir.write("silent.wav", silent);
  // The header announces 6 bytes and only one follows.
  choices.midi = dir.write("cut.mid", testing::bytesOf("MThd") + Bytes{0, 0, 0, 6, 0});
  const InputCheck refusedSound = checkInput(choices, tool::InputKind::sound);
  const InputCheck refusedTune = checkInput(choices, tool::InputKind::tune);
  EXPECT_EQ(refusedSound.refusal.rfind("silent.wav: ", 0), 0u) << refusedSound.refusal;
  EXPECT_EQ(refusedTune.refusal.rfind("cut.mid: ", 0), 0u) << refusedTune.refusal;
  // Joined so that one check covers both: a refused file has a refusal and no report.
  EXPECT_EQ(refusedSound.report + refusedTune.report, "");
  const MakeOutcome made = makePlayer(choices, dir.path() / "refused.exe", cancel);
  // checkInput puts the file's name in front, makePlayer does not. The tune is bad as well, but
  // the make's problem is the sound's.
  EXPECT_EQ("silent.wav: " + made.problem, refusedSound.refusal) << "the same check as the make's";

  EXPECT_EQ(checkInput(choices, tool::InputKind::animation).refusal, "")
      << "the preview judges the GIF";
  choices.midi.clear();
  EXPECT_EQ(checkInput(choices, tool::InputKind::tune).report, "") << "no tune, nothing to say";
}

TEST(MakerLongNames, WindowsPathsFrom248CharactersGetTheLongNamePrefix) {
  // Long enough by itself to take each path built on it over the limit, whatever stands before it.
  const std::string folder(250, 'a');
  const struct {
    std::string given;
    std::string expected;
  } cases[] = {
      {"C:\\short\\a.gif", "C:\\short\\a.gif"},
      {"C:\\" + folder + "\\a.gif", "\\\\?\\C:\\" + folder + "\\a.gif"},
      {"Z:/" + folder + "/a.gif", "\\\\?\\Z:\\" + folder + "\\a.gif"},
      {"\\\\server\\" + folder, "\\\\?\\UNC\\server\\" + folder},
      {"\\\\?\\C:\\" + folder, "\\\\?\\C:\\" + folder},  // already there
      {"relative\\" + folder, "relative\\" + folder},    // only absolute ones
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withLongNamePrefix(c.given).string(), c.expected) << c.given.substr(0, 12);
  }
}

}  // namespace
}  // namespace tamrivo::maker
