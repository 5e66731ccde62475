// The maker's logic, with Win32 at the edge: which controls it offers, how it
// keeps one background run current, the preview played with the player's own
// reading and stepping, and the pipeline calls that make the player.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "maker/choices.h"
#include "maker/job_tickets.h"
#include "maker/jobs.h"
#include "maker/preview.h"
#include "support/gif_bytes.h"
#include "support/gif_testing.h"
#include "support/temp_dir.h"
#include "support/tool_process.h"
#include "tools/player_file/player_lookup.h"

namespace tamrivo::maker {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::operator+;

// --- Background runs -------------------------------------------------------

TEST(MakerJobTickets, StartingARunCancelsTheOneBeforeAndDropsItsReport) {
  JobTickets tickets;
  const JobTicket first = tickets.start();
  EXPECT_TRUE(tickets.isCurrent(first.number));
  EXPECT_FALSE(first.isCancelled());

  const JobTicket second = tickets.start();
  EXPECT_TRUE(first.isCancelled());
  EXPECT_FALSE(second.isCancelled());
  EXPECT_FALSE(tickets.isCurrent(first.number)) << "the older run's report is dropped";
  EXPECT_TRUE(tickets.isCurrent(second.number));

  // finish only acts on the number of the current run. The first number went stale at the second
  // start, so running() stays true until the second number is finished.
  tickets.finish(first.number);  // a late report of the older run changes nothing
  EXPECT_TRUE(tickets.running());
  tickets.finish(second.number);
  EXPECT_FALSE(tickets.running());
  EXPECT_FALSE(second.isCancelled()) << "a run that ended is not cancelled after";
}

// The two ways to end a run differ in what becomes of its report. requestCancel raises the flag
// but keeps the number current, so the report still counts. stop raises the flag and also
// withdraws the number, so a later report is dropped.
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
  // Becomes the last part of the generated test's name, so it has to be unique in the table and
  // hold only letters, digits and underscores.
  const char* name;
  // The state put in: which files are chosen, whether the GIF is kept as it is, and whether a
  // player is being made.
  bool gif, wave, midi, keepGif, making;
  // What the window should then offer. options stands for both the background and the dither
  // control. The rows below are filled by position, so a field added in the middle shifts all the
  // values after it.
  bool clearGif, clearWave, clearMidi, options, makePlayer, cancel;
};

// Each row differs from a neighbour in what decides a control. Sound alone can be cleared but
// gives no player, since that needs a GIF. Keeping the GIF turns the options off and leaves the
// rest as in the row "Gif". While making, everything but cancel is off, even for files that are
// chosen.
const EnabledCase enabledCases[] = {
    {"Nothing", false, false, false, false, false, false, false, false, true, false, false},
    {"SoundAlone", false, true, false, false, false, false, true, false, true, false, false},
    {"Gif", true, false, false, false, false, true, false, false, true, true, false},
    {"AllThree", true, true, true, false, false, true, true, true, true, true, false},
    {"GifKept", true, false, false, true, false, true, false, false, false, true, false},
    {"Making", true, true, false, false, true, false, false, false, false, false, true},
};

class MakerControls : public ::testing::TestWithParam<EnabledCase> {};

TEST_P(MakerControls, FollowTheChoices) {
  const EnabledCase& c = GetParam();
  Choices choices;
  if (c.gif) choices.gif = "a.gif";
  if (c.wave) choices.wave = "a.wav";
  if (c.midi) choices.midi = "a.mid";
  choices.keepGif = c.keepGif;
  const EnabledControls enabled = enabledControls(choices, c.making);
  // The array runs in the order GIF, wave, MIDI, the same as the fields of Choices set above.
  EXPECT_EQ(enabled.clear, (std::array<bool, 3>{c.clearGif, c.clearWave, c.clearMidi}));
  for (const bool browse : enabled.browse) EXPECT_EQ(browse, !c.making);
  EXPECT_EQ(enabled.background, c.options);
  EXPECT_EQ(enabled.dither, c.options);
  EXPECT_EQ(enabled.keepGif, !c.making);
  EXPECT_EQ(enabled.makePlayer, c.makePlayer);
  EXPECT_EQ(enabled.cancel, c.cancel);
}

INSTANTIATE_TEST_SUITE_P(Choices, MakerControls, ::testing::ValuesIn(enabledCases),
                         [](const auto& param) { return std::string(param.param.name); });

// --- The preview -----------------------------------------------------------

const HWND view = reinterpret_cast<HWND>(std::uintptr_t{0x7e10});

class MakerPreview : public ::testing::Test {
 protected:
  void SetUp() override { standin::reset(); }
  void TearDown() override { clearPreview(preview); }

  Preview preview;
};

TEST_F(MakerPreview, StepsWithThePlayersTimerAndDelays) {
  ASSERT_TRUE(showPreview(preview, testing::twoFrameGif, view));
  EXPECT_EQ(testing::pixelsTopDown(preview.picture.canvas), (Bytes{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ(preview.stepper.currentFrameIndex, 0);
  const UINT firstTimer = preview.stepper.frameTimerId;
  ASSERT_NE(firstTimer, 0u);
  ASSERT_EQ(standin::callsNamed("timeSetEvent").size(), 1u);
  // rfind with position 0 tests for a prefix. 10 hundredths of a second are 100 ms, and the comma
  // in the prefix keeps a delay such as 1000 from passing.
  EXPECT_EQ(standin::callsNamed("timeSetEvent")[0].rfind("timeSetEvent(100, ", 0), 0u)
      << "the first frame's delay of 10 hundredths";

  // A step names the timer it came from. An id that is not the pending one must leave the frame
  // alone, and the right id then advances it and arms the next timer, this time for 200 ms.
  stepPreview(preview, view, firstTimer + 1);
  EXPECT_EQ(preview.stepper.currentFrameIndex, 0) << "a timer that is not the pending one";
  stepPreview(preview, view, firstTimer);
  EXPECT_EQ(preview.stepper.currentFrameIndex, 1);
  ASSERT_EQ(standin::callsNamed("timeSetEvent").size(), 2u);
  EXPECT_EQ(standin::callsNamed("timeSetEvent")[1].rfind("timeSetEvent(200, ", 0), 0u);
  EXPECT_TRUE(standin::callsNamed("PlaySoundW").empty()) << "the preview plays no sound";
}

TEST_F(MakerPreview, AnotherGifStartsFromItsFirstFrameAndTheOldTimerStops) {
  ASSERT_TRUE(showPreview(preview, testing::twoFrameGif, view));
  const UINT oldTimer = preview.stepper.frameTimerId;
  // Shown over the first GIF with no clearPreview between, so showPreview itself has to kill the
  // pending timer and go back to frame 0.
  ASSERT_TRUE(showPreview(preview, testing::threeByTwoGif, view));
  EXPECT_EQ(standin::pendingTimerCount(), 0) << "one frame arms no timer, the old one is gone";
  EXPECT_EQ(standin::callsNamed("timeKillEvent"),
            (std::vector<std::string>{"timeKillEvent(" + std::to_string(oldTimer) + ")"}));
  EXPECT_EQ(preview.stepper.currentFrameIndex, 0);
  // A timer message may already be queued when its timer is killed, so the old id can still arrive
  // after the change of GIF.
  stepPreview(preview, view, oldTimer);
  EXPECT_EQ(preview.stepper.currentFrameIndex, 0) << "a message of the old timer steps nothing";
}

TEST_F(MakerPreview, ShowsNothingOfWhatThePlayerWouldNotShow) {
  // The 0 leaves out the flag 0x80 that announces a global colour table, and the image brings no
  // table of its own. The other headers in these tests set that flag.
  const Bytes noGlobalTable =
      testing::gifHeader(3, 2, 0) + testing::image(0, 0, 3, 2) + Bytes{0x3B};
  for (const Bytes& gif : {Bytes{}, Bytes{'G', 'I', 'F'}, noGlobalTable}) {
    // Each pass first shows a good GIF, so that the refusal has a picture and a running timer to
    // take away. Without this the checks below would pass on a preview that was empty from the
    // start.
    ASSERT_TRUE(showPreview(preview, testing::twoFrameGif, view));
    EXPECT_FALSE(showPreview(preview, gif, view));
    EXPECT_FALSE(preview.showing);
    EXPECT_EQ(preview.picture.canvas.pixels, nullptr);
    EXPECT_EQ(standin::pendingTimerCount(), 0);
  }
}

struct PlacementCase {
  int pictureWidth, pictureHeight, areaWidth, areaHeight;
  Placement expected;
};

// The scale is the smaller of the two whole quotients, but at least 1, and the space left over is
// halved. For 16 x 16 in 100 x 50 the quotients are 6 and 3, so the scale is 3 and the picture 48
// x 48, at x = (100 - 48) / 2 = 26 and y = (50 - 48) / 2 = 1. A picture that is too wide gets x =
// 0 instead of a negative offset, and an empty one must not lead to a division by zero.
TEST(MakerPreviewPlacement, TheLargestWholeScaleThatFitsCentred) {
  const PlacementCase cases[] = {
      {16, 16, 100, 50, {26, 1, 3}},  // the height decides
      {16, 8, 64, 64, {0, 16, 4}},    // the width decides
      {16, 16, 16, 16, {0, 0, 1}},    // exactly 1:1
      {40, 30, 20, 50, {0, 10, 1}},   // too wide even 1:1: from the left edge
      {0, 0, 20, 20, {0, 0, 1}},      // nothing to place
  };
  for (const PlacementCase& c : cases) {
    const Placement place =
        placePicture(c.pictureWidth, c.pictureHeight, c.areaWidth, c.areaHeight);
    SCOPED_TRACE(std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight) + " in " +
                 std::to_string(c.areaWidth) + "x" + std::to_string(c.areaHeight));
    EXPECT_EQ(place.x, c.expected.x);
    EXPECT_EQ(place.y, c.expected.y);
    EXPECT_EQ(place.scale, c.expected.scale);
  }
}

// --- The pipeline calls ----------------------------------------------------

// 8 × 6, four greys: a frame over the screen, then one in the middle with a
// transparent index and disposal to background, so that pack rewrites it.
Bytes transparentDisposalGif() {
  using namespace testing;
  // 2 << 2 | 1 is 9: disposal method 2 in bits 2 to 4, and the transparency flag in bit 0. 0x81 in
  // the header announces a global table of four colours.
  return gifHeader(8, 6, 0x81) + graphicControl(10) + image(0, 0, 8, 6) +
         graphicControl(10, 2 << 2 | 1) + image(2, 2, 4, 3, 0) + graphicControl(10) +
         image(0, 0, 2, 2, 3) + Bytes{0x3B};
}

// A RIFF WAVE of 8-bit mono PCM with four samples.
Bytes tinyWave() {
  // The sizes depend on each other. The RIFF size 40 is 4 for "WAVE", 24 for the fmt chunk and 12
  // for the data chunk with its four samples, so another sample count changes both 40 and the 4
  // after "data". 0x40, 0x1F is 8000 in little-endian order, both as sample rate and as bytes per
  // second, since a sample is one byte.
  return testing::bytesOf("RIFF") + Bytes{40, 0, 0, 0} + testing::bytesOf("WAVEfmt ") +
         Bytes{16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0} +
         testing::bytesOf("data") + Bytes{4, 0, 0, 0, 0x80, 0x90, 0x70, 0x80};
}

class MakerJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    choices.gif = dir.write("in.gif", transparentDisposalGif());
    choices.wave = dir.write("in.wav", tinyWave());
    choices.background = tool::rgb(0x10, 0x20, 0x30);
  }

  // Counts all entries instead of looking for one name, so that a temporary file left behind under
  // any name shows up too.
  std::size_t filesInDir() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
  }

  testing::TempDir dir;
  Choices choices;
  // The flag handed to each job. It stays false unless a test raises it, before the run or from
  // the progress callback.
  std::atomic<bool> cancel{false};
};

TEST_F(MakerJobs, MakesByteForByteThePlayerThatPackWrites) {
  for (const bool dither : {false, true}) {
    choices.dither = dither;
    const fs::path made = dir.path() / "made.exe";
    const fs::path packed = dir.path() / "packed.exe";
    const MakeOutcome outcome = makePlayer(choices, made, cancel);
    ASSERT_TRUE(outcome.problem.empty()) << outcome.problem;
    EXPECT_EQ(outcome.out, made);
    EXPECT_EQ(outcome.size, fs::file_size(made));
    // The same choices as command-line arguments. "#102030" has to match the background set in
    // SetUp, or the two players would differ.
    std::vector<std::string> pack = {
        "pack", choices.gif.string(), "--wav", choices.wave.string(), "--background", "#102030",
        "-o",   packed.string()};
    if (dither) pack.push_back("--dither");
    const std::string said = testing::toolOutput(pack);
    ASSERT_TRUE(fs::exists(packed)) << said;
    EXPECT_EQ(testing::readAll(made), testing::readAll(packed)) << "dither " << dither;
    EXPECT_NE(outcome.summary.find("GIF: rewritten for the player"), std::string::npos)
        << outcome.summary;
    // Pack's own lines, with the other name.
    std::istringstream lines(outcome.summary);
    // The check goes one way: each line of the summary must occur in what pack printed, while pack
    // may print more. The output path is the one expected difference, so it is swapped before the
    // search.
    for (std::string line; std::getline(lines, line);) {
      if (const auto at = line.find(made.string()); at != std::string::npos) {
        line.replace(at, made.string().size(), packed.string());
      }
      EXPECT_NE(said.find(line + "\n"), std::string::npos) << line << "\nnot in:\n" << said;
    }
  }
}

TEST_F(MakerJobs, ThePreviewIsTheGifThatThePlayerGets) {
  for (const bool keepGif : {false, true}) {
    choices.keepGif = keepGif;
    const PreviewOutcome preview = preparePreview(choices, cancel);
    ASSERT_TRUE(preview.problem.empty()) << preview.problem;
    const fs::path made = dir.path() / (keepGif ? "kept.exe" : "rewritten.exe");
    ASSERT_TRUE(makePlayer(choices, made, cancel).problem.empty());
    // Reads the GIF back out of the finished player, so the preview is compared with what was
    // really packed and not with another result of the same preparation.
    const auto played = tool::readFoundPayload(made, tool::gifKind);
    ASSERT_TRUE(played) << played.problem().text;
    EXPECT_EQ(preview.gif, *played) << "keep " << keepGif;
    // A kept GIF equals the input byte for byte and a rewritten one must not. This shows that the
    // two passes really took different ways.
    EXPECT_EQ(preview.gif == transparentDisposalGif(), keepGif);
  }
}

TEST_F(MakerJobs, TheSummarySaysWhatPackSaysAndEveryWarning) {
  const PreviewOutcome rewritten = preparePreview(choices, cancel);
  EXPECT_EQ(rewritten.summary.rfind("GIF: rewritten for the player: 3 frames in ", 0), 0u)
      << rewritten.summary;
  choices.keepGif = true;
  const PreviewOutcome kept = preparePreview(choices, cancel);
  EXPECT_NE(kept.summary.find("warning: "), std::string::npos)
      << "the player shows the kept GIF otherwise than a browser: " << kept.summary;
}

TEST_F(MakerJobs, ACancelledRunLeavesNoFile) {
  // Counted after SetUp has written the inputs, so only files added by the run can change the
  // number.
  const std::size_t before = filesInDir();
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
      // Red rises and blue falls with the index while green marks the frame, so no colour repeats
      // between frames: 30 frames give 30 x 256 = 7680 colours. Green wraps at frame 32, where 32
      // * 8 = 256 becomes 0 and the table of frame 0 would come again.
      table.insert(table.end(),
                   {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(frame * 8),
                    static_cast<std::uint8_t>(255 - colour)});
    }
    std::vector<std::uint8_t> pixels(64 * 64);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // 4096 pixels run through the 256 indexes 16 times, so each frame uses its whole table. The
      // frame number shifts the start.
      pixels[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(frame)) % 256);
    }
    // In 0x87 the high bit announces the local table and the low three bits give its size, 2 to
    // the power 7 + 1 = 256.
    gif = gif + graphicControl(5) +
          Bytes{0x2C, 0, 0, 0, 0, 64, 0, 64, 0, 0x87} +  // at (0, 0), 64 × 64, local table of 256
          table + tool::compressImageData(pixels, 8);
  }
  return gif + Bytes{0x3B};
}

TEST_F(MakerJobs, ACancelDuringTheRewriteLeavesNoFile) {
  choices.gif = dir.write("long.gif", manyColourGif(30));
  const std::size_t before = filesInDir();
  int reports = 0;
  const MakeOutcome outcome = makePlayer(choices, dir.path() / "long.exe", cancel, [&](int) {
    // Raising the flag at the second report puts the cancel in the middle of the work, unlike the
    // test above, where it is set before the start.
    if (++reports == 2) cancel = true;
  });
  // With fewer than two reports the flag would not have been raised at all, so this confirms that
  // the cancel came from inside the run.
  EXPECT_GE(reports, 2);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_TRUE(outcome.problem.empty()) << outcome.problem;
  EXPECT_EQ(filesInDir(), before);
}

TEST_F(MakerJobs, RefusalsComeInTheToolsWords) {
  // The file exists and can be read, so the refusal has to come from its content. It must be
  // reported as a problem and not as a cancel, and leave no player behind.
  choices.wave = choices.gif;  // a GIF given as the sound
  const MakeOutcome badSound = makePlayer(choices, dir.path() / "bad.exe", cancel);
  EXPECT_FALSE(badSound.problem.empty());
  EXPECT_FALSE(badSound.cancelled);
  EXPECT_FALSE(fs::exists(dir.path() / "bad.exe"));

  // The sound is still the wrong file here, yet the problem has to name the missing GIF, which is
  // what a preview is made from.
  choices.gif = dir.path() / "missing.gif";
  const PreviewOutcome missing = preparePreview(choices, cancel);
  EXPECT_NE(missing.problem.find("missing.gif"), std::string::npos) << missing.problem;
  EXPECT_TRUE(missing.gif.empty());
}

}  // namespace
}  // namespace tamrivo::maker
