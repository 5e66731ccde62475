// The pack pipeline as its front ends use it: the preview is what pack
// writes, a cancel leaves nothing behind, files go to the input of their kind.
#include "tools/pack/pack_pipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <tuple>

#include "support/gif_bytes.h"
#include "support/player_file.h"
#include "support/problem_text.h"
#include "support/temp_dir.h"
#include "tools/gif/gif_encoder.h"
#include "tools/pack/front_end.h"
#include "tools/player_file/player_lookup.h"

namespace tamrivo::tool {
namespace {

namespace fs = std::filesystem;
using namespace tamrivo::testing;

// Three frames, the first two with delays the player times otherwise, and
// no loop extension: the rewrite and the kept GIF both have warnings.
const Bytes onceGif = encodeGif(
    {8,
     6,
     {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}},
     {{0, 0, 8, 6, Bytes(48, 1), 0}, {2, 2, 4, 2, Bytes(8, 2), 1}, {0, 0, 2, 2, Bytes(4, 0), 20}},
     false,
     ""});

// A minimal PCM file whose sizes must agree with one another. The RIFF size is 36 + 4 = 40: 4
// bytes for WAVE, 8 + 16 for the format chunk, 8 for the data chunk's header and 4 of samples. The
// format bytes are little-endian: 1 for PCM, 1 channel, 0xAC44 = 44,100 Hz, 0x15888 = 88,200 bytes
// a second, 2 bytes a sample, 16 bits. Whoever adds samples must change both the 4 in the RIFF
// size and the data chunk's length.
const Bytes wave = bytesOf("RIFF") + le32(36 + 4) + bytesOf("WAVE") + bytesOf("fmt ") + le32(16) +
                   Bytes{1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0} +
                   bytesOf("data") + le32(4) + Bytes{1, 2, 3, 4};

// GoogleTest builds a new fixture for each TEST_F, so tests do not see one another's files. The
// cases looped over inside one test do share the directory, and what one case wrote is still there
// for the next.
class PackPipeline : public ::testing::Test {
 protected:
  // Each call writes the three inputs again under the same names and returns fresh settings, so a
  // case can change its copy without touching the next one's. The output is only named, not
  // created. Because the call writes files, it has to come before a listing() that is to serve as
  // the state to compare with.
  PackSettings settings() const {
    PackSettings settings;
    settings.animation = dir.write("once.gif", onceGif);
    settings.wave = dir.write("sound.wav", wave);
    settings.stub = dir.write("stub.exe", windowsProgram());
    settings.out = dir.path() / "player.exe";
    return settings;
  }
  // Names only, so a comparison of two listings shows files that came or went, not changed
  // contents.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename());
    }
    // Directory iteration has no guaranteed order; without sorting, two listings of the same files
    // could differ.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
};

// Whatever the options, the GIF shown before writing, its report and its
// warnings are those of the player then written.
TEST_F(PackPipeline, PreviewShowsWhatPackWrites) {
  // The changes are plain function pointers, which works as long as the lambdas capture nothing.
  const struct {
    const char* name;
    void (*change)(PackSettings&);
  } cases[] = {
      {"Rewritten", [](PackSettings&) {}},
      {"OnAnotherBackground", [](PackSettings& s) { s.background = rgb(0x10, 0x20, 0x30); }},
      {"Dithered", [](PackSettings& s) { s.dither = true; }},
      {"WithRaisedDelays", [](PackSettings& s) { s.minDelay = 10; }},
      {"Kept", [](PackSettings& s) { s.keepGif = true; }},
      {"KeptWithRaisedDelays",
       [](PackSettings& s) {
         s.keepGif = true;
         s.minDelay = 10;
       }},
  };
  // From the second case on, the player of the case before is still at the output path, so these
  // packs also replace an existing file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackSettings chosen = settings();
    c.change(chosen);
    // Stage and count of each report, in order. The pair's std::string copies the stage's text, so
    // nothing depends on how long the hook's pointer stays valid.
    std::vector<std::pair<std::string, int>> previewProgress;
    PackHooks previewHooks;
    previewHooks.progress = [&](const char* stage, int done, int) {
      previewProgress.emplace_back(stage, done);
    };
    // No warning hook is set here: the preview hands its warnings back in its result, while
    // packPlayer reports them through the hook below.
    const Outcome<PackedGif> preview = packedGif(chosen, previewHooks);
    ASSERT_TRUE(preview) << preview.problem().text;

    std::vector<std::string> warnings;
    std::vector<std::pair<std::string, int>> packProgress;
    PackHooks hooks;
    hooks.warning = [&](const std::string& warning) { warnings.push_back(warning); };
    hooks.progress = [&](const char* stage, int done, int) {
      packProgress.emplace_back(stage, done);
    };
    const Outcome<PackedPlayer> player = packPlayer(chosen, hooks);
    ASSERT_TRUE(player) << player.problem().text;

    // Read back from the written file rather than taken from the returned value, so the comparison
    // covers what really went into the player.
    const Outcome<Bytes> packed = readFoundPayload(chosen.out, gifKind);
    EXPECT_EQ(valueOf(packed), preview->gif) << problemText(packed);
    EXPECT_EQ(player->gifReport, preview->report);
    EXPECT_EQ(warnings, preview->warnings);
    // Equal lists also mean that writing the player adds no progress reports beyond those for its
    // GIF.
    EXPECT_EQ(packProgress, previewProgress);
    // Equality of two conditions checks both directions: a kept GIF has no report, and a rewritten
    // one must have some.
    EXPECT_EQ(preview->report.empty(), chosen.keepGif);
    // With a minimum of 10 the delays 0, 1 and 20 become 10, 10 and 20, so KeptWithRaisedDelays
    // must differ from the source although the GIF is kept.
    EXPECT_EQ(preview->gif == onceGif, chosen.keepGif && !chosen.minDelay)
        << "only a kept GIF whose delays stay goes in byte for byte";
    if (!chosen.keepGif) {
      EXPECT_THAT(warnings, ::testing::Contains(::testing::HasSubstr("plays once")));
    }
  }
}

// Each case spoils one setting of an otherwise valid set, so the expected text can only come from
// that change.
TEST_F(PackPipeline, RefusalsComeAsProblemsAndWriteNothing) {
  const struct {
    const char* name;
    void (*change)(PackSettings&, const TempDir&);
    // A std::string, not a literal, since the last case's text holds the temporary directory's
    // path, known only at run time.
    std::string problem;
  } cases[] = {
      {"NoFrames",
       [](PackSettings& s, const TempDir& d) {
         s.animation = d.write("e.gif", gifHeader(4, 2) + trailer);
       },
       "the GIF has no frames; the player would show nothing"},
      {"SoundThatIsATune",
       [](PackSettings& s, const TempDir& d) { s.wave = d.write("s.wav", bytesOf("MThd")); },
       "the sound is a MIDI tune; give it with --midi, not as the WAV sound"},
      {"SoundThatIsNoSound",
       [](PackSettings& s, const TempDir& d) { s.wave = d.write("s.wav", bytesOf("RIFX")); },
       "the sound is neither a WAV (RIFF/WAVE) nor an MP3"},
      {"OutputIsAnInput", [](PackSettings& s, const TempDir&) { s.out = s.wave; },
       "refusing to overwrite the input " + (dir.path() / "sound.wav").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackSettings chosen = settings();
    c.change(chosen, dir);
    // Taken after the change, which may itself write a file such as e.gif; taken earlier, that
    // input would look like something the pack left behind.
    const auto before = listing();
    std::vector<std::string> warnings;
    PackHooks hooks;
    hooks.warning = [&](const std::string& warning) { warnings.push_back(warning); };
    const Outcome<PackedPlayer> player = packPlayer(chosen, hooks);
    ASSERT_FALSE(player);
    EXPECT_EQ(player.problem().text, c.problem);
    EXPECT_EQ(warnings, std::vector<std::string>{}) << "warnings only for a player written";
    EXPECT_EQ(listing(), before);
  }
}

// The flag is set from within a hook, as another thread would set it at
// that moment; after it nothing more is reported and no file is left, not
// even the temporary one.
TEST_F(PackPipeline, CancelLeavesNoFileAndStopsTheWork) {
  // A null stage stands for two cases: the flag set from the start, or set at the first warning.
  // The loop tells them apart by the name BeforeItStarts, so renaming that case changes what it
  // tests.
  const struct {
    const char* name;
    bool keepGif;
    const char* stage;  // the progress report that cancels; none: the first warning
  } cases[] = {
      {"BeforeItStarts", false, nullptr},
      {"WhileReadingFrames", false, "reading"},
      {"WhileWritingFrames", false, "writing"},
      {"AsThePlayerIsWritten", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackSettings chosen = settings();
    chosen.keepGif = c.keepGif;
    const auto before = listing();
    // Declared inside the loop so that a cancel does not carry over into the next case.
    std::atomic<bool> cancel = std::string(c.name) == "BeforeItStarts";
    int reportsAfterCancel = 0;
    PackHooks hooks;
    hooks.cancel = &cancel;
    hooks.progress = [&](const char* stage, int, int) {
      // Counted before the flag is set, so the report that cancels is not itself counted; a later
      // one would be.
      reportsAfterCancel += cancel ? 1 : 0;
      if (c.stage && std::string(stage) == c.stage) cancel = true;
    };
    bool temporaryFileMade = false;
    // Cases with a stage cancel from the progress hook and ignore warnings. In BeforeItStarts no
    // warning should come at all, so temporaryFileMade stays false there.
    hooks.warning = [&](const std::string&) {
      if (c.stage) return;
      cancel = true;
      // No case here completes a player, so an entry beyond those listed before can only be the
      // unfinished output.
      temporaryFileMade = listing().size() > before.size();
    };
    const Outcome<PackedPlayer> player = packPlayer(chosen, hooks);
    ASSERT_FALSE(player);
    EXPECT_EQ(player.problem().text, "cancelled");
    EXPECT_EQ(reportsAfterCancel, 0);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(temporaryFileMade, c.keepGif) << "cancelled with the player under its temporary name";
  }
}

// A front end's worker thread has no one above it to catch a failure.
TEST_F(PackPipeline, WhatAStepThrowsComesBackAsAProblemWithNoFileLeft) {
  // The fixed text for std::bad_alloc matters because its what() differs between standard
  // libraries; for a std::runtime_error the problem is the message it was thrown with.
  const struct {
    const char* name;
    bool keepGif;  // kept: thrown at the warning, just before the player is written
    std::function<void()> fail;
    std::string problem;
  } cases[] = {
      {"OutOfMemoryInTheRewrite", false, [] { throw std::bad_alloc(); }, "out of memory"},
      {"FailureInTheRewrite", false, [] { throw std::runtime_error("the disk went away"); },
       "the disk went away"},
      {"FailureBeforeWriting", true, [] { throw std::runtime_error("no more room"); },
       "no more room"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackSettings chosen = settings();
    chosen.keepGif = c.keepGif;
    const auto before = listing();
    PackHooks hooks;
    // Both hooks throw, so whichever the pipeline calls first ends the work.
    hooks.progress = [&](const char*, int, int) { c.fail(); };
    hooks.warning = [&](const std::string&) { c.fail(); };
    const Outcome<PackedPlayer> player = packPlayer(chosen, hooks);
    ASSERT_FALSE(player);
    EXPECT_EQ(player.problem().text, c.problem);
    EXPECT_EQ(listing(), before);
  }
}

// The flag is set in the very first report, so a count of 1 shows both that work had begun and
// that nothing was reported afterwards.
TEST_F(PackPipeline, CancelStopsThePreview) {
  std::atomic<bool> cancel = false;
  int reports = 0;
  PackHooks hooks;
  hooks.cancel = &cancel;
  hooks.progress = [&](const char*, int, int) {
    ++reports;
    cancel = true;
  };
  const Outcome<PackedGif> preview = packedGif(settings(), hooks);
  ASSERT_FALSE(preview);
  EXPECT_EQ(preview.problem().text, "cancelled");
  EXPECT_EQ(reports, 1);
}

TEST_F(PackPipeline, FilesGoToTheInputOfTheirKindByContent) {
  // Near misses sit beside the real signatures: GIF88a beside GIF87a, a RIFF form type one letter
  // short beside WEBP and AVI, and a frame header whose third byte is 0xF0 instead of 0x90, which
  // turns bit rate index 9 into 15. Refused rows must give `what`, since the expected message is
  // built from it; accepted rows leave it null.
  const struct {
    const char* name;  // what the file is called says nothing
    Bytes content;
    std::optional<InputKind> kind;
    const char* what = nullptr;  // of a file refused: what it is said to be
  } cases[] = {
      {"a.wav", bytesOf("GIF87a") + Bytes(7, 0), InputKind::animation},
      {"b.mid", onceGif, InputKind::animation},
      {"c.gif", wave, InputKind::sound},
      {"d.gif", bytesOf("MThd") + Bytes{0, 0, 0, 6}, InputKind::tune},
      {"e.gif", bytesOf("GIF88a") + Bytes(7, 0), std::nullopt, "of no kind the maker knows"},
      {"f.gif", bytesOf("GIF8"), std::nullopt, "a text file"},
      // Clips: an AVI, an MP4 by its file type box, a WebM by its EBML head.
      {"g.wav", bytesOf("RIFF") + le32(4) + bytesOf("AVI "), InputKind::animation},
      {"q.mid", Bytes{0, 0, 0, 0x18} + bytesOf("ftypisom"), InputKind::animation},
      {"r.wav", Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x9F}, InputKind::animation},
      {"h.wav", bytesOf("RIFF") + le32(4) + bytesOf("WAV"), std::nullopt,
       "of no kind the maker knows"},
      {"i.mid", {}, std::nullopt, "an empty file"},
      {"j.gif", bytesOf("ID3") + Bytes{4, 0, 0, 0, 0, 0, 0}, InputKind::sound},
      // An MPEG-1 Layer III frame header.
      {"k.mid", Bytes{0xFF, 0xFB, 0x90, 0x00}, InputKind::sound},
      // No bit rate has index 15.
      {"l.mp3", Bytes{0xFF, 0xFB, 0xF0, 0x00}, std::nullopt, "of no kind the maker knows"},
      {"m.wav", bytesOf("RIFF") + le32(4) + bytesOf("WEBP"), InputKind::animation},
      {"n.mid", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, InputKind::animation},
      // A PNG signature cut short.
      {"o.gif", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}, std::nullopt, "a PNG picture"},
      {"p.gif", bytesOf("hello\r\n"), std::nullopt, "a text file"},
  };
  // Made once as the state to compare with; each row places its file into a fresh copy, so an
  // earlier placement cannot hide a wrong one.
  const PackSettings chosen = settings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.write(c.name, c.content);
    const Outcome<InputKind> kind = inputKindOf(file);
    PackSettings placed = chosen;
    // A Check is the reverse of an Outcome in a condition: it is true when there is a problem, so
    // success is EXPECT_FALSE(problem) but ASSERT_TRUE(kind).
    const Check problem = placeInput(placed, file);
    if (!c.kind) {
      ASSERT_FALSE(kind);
      EXPECT_EQ(kind.problem().text,
                std::string(c.name) + " is " + c.what +
                    ". The maker takes an animation (GIF, WebP or PNG) or a clip (MP4, MOV, "
                    "WebM or AVI), a sound (WAV or MP3) and a tune (MIDI).");
      ASSERT_TRUE(problem);
      EXPECT_EQ(problem->text, kind.problem().text);
      EXPECT_EQ(std::tie(placed.animation, placed.wave, placed.midi),
                std::tie(chosen.animation, chosen.wave, chosen.midi))
          << "nothing changes";
      // The checks below dereference the expected kind, which a refused row does not have.
      continue;
    }
    ASSERT_TRUE(kind) << kind.problem().text;
    EXPECT_EQ(*kind, *c.kind);
    EXPECT_FALSE(problem);
    // Exactly one input takes the file and the other two keep theirs: for c.gif, which holds the
    // WAV, the sound becomes c.gif while the animation stays once.gif and the tune stays as it
    // was.
    const fs::path expected[] = {*c.kind == InputKind::animation ? file : chosen.animation,
                                 *c.kind == InputKind::sound ? file : chosen.wave,
                                 *c.kind == InputKind::tune ? file : chosen.midi};
    EXPECT_EQ(placed.animation, expected[0]);
    EXPECT_EQ(placed.wave, expected[1]);
    EXPECT_EQ(placed.midi, expected[2]);
  }
  const Outcome<InputKind> flac = inputKindOf(dir.write("m.wav", bytesOf("fLaC") + Bytes(4, 0)));
  ASSERT_FALSE(flac);
  EXPECT_EQ(flac.problem().text,
            "m.wav: the sound is FLAC, which the player cannot play. Convert it to WAV or MP3 "
            "in a sound editor first, then add that file.")
      << "words for a window, without the console's command line";
  // An M4A is an ISO media file as an MP4 clip is; its brand says it is a sound.
  const Outcome<InputKind> m4a =
      inputKindOf(dir.write("s.mp4", Bytes{0, 0, 0, 0x18} + bytesOf("ftypM4A ")));
  ASSERT_FALSE(m4a);
  EXPECT_THAT(m4a.problem().text, ::testing::StartsWith("s.mp4: the sound is an MP4/M4A file"));
  // An unreadable file is named by its full path, unlike the refusals above, which give the bare
  // file name. The reason after the colon is left open.
  const Outcome<InputKind> missing = inputKindOf(dir.path() / "missing.gif");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.problem().text,
              ::testing::StartsWith("cannot read " + (dir.path() / "missing.gif").string() + ": "));
}

TEST(PackColours, WindowsColourReferencesHoldBlueHighAndRedLow) {
  // 0x00332211 has 0x11 in its lowest byte, which is red, then green 0x22 and blue 0x33. Three
  // different values show up any swap of channels, which white cannot.
  const struct {
    std::uint32_t colorRef;
    Colour colour;
  } cases[] = {
      {0x00332211, rgb(0x11, 0x22, 0x33)},
      {0x000000FF, rgb(0xFF, 0, 0)},
      {0x00FF0000, rgb(0, 0, 0xFF)},
      {0x00FFFFFF, rgb(0xFF, 0xFF, 0xFF)},
  };
  // Both directions are checked against the table, not against each other, as two functions with
  // the same swap would still undo one another.
  for (const auto& c : cases) {
    EXPECT_EQ(colourOfColorRef(c.colorRef), c.colour) << std::hex << c.colorRef;
    EXPECT_EQ(colorRefOf(c.colour), c.colorRef) << std::hex << c.colour;
  }
}

}  // namespace
}  // namespace tamrivo::tool
