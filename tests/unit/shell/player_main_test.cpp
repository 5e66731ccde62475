/*
 * Runs the whole player against recorded Windows calls and checks the order in which it starts up,
 * handles messages and tears down. The fixture writes a player file from payload records, points
 * TEMP at a folder of its own, names the file as the running module and calls runPlayer. User
 * actions are set with whenIdle before the run, because runPlayer returns only once its message
 * loop has ended. Afterwards the filtered call list is compared with texts that partly come from
 * the state the run left behind. The cases cover normal exits, early exits, broken sounds and
 * unusual paths.
 */
#include "shell/player_main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/player_file.h"
#include "support/process_player.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "window/main_window.h"
#include "window/player.h"

namespace tamrivo {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;
using standin::callText;
using testing::Bytes;
using testing::callsMatch;
using testing::payloadRecord;
using testing::operator+;

const HINSTANCE appInstance = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x400000});
constexpr int showNormal = 1;

const Bytes midi = testing::midiTune(testing::patternBytes(40, 0x4D));
const Bytes wave = testing::pcmWave(testing::patternBytes(60, 0x57));

// A 2 × 1 image with a table of its own and no global colour table.
const Bytes gifWithoutGlobalTable = {
    'G',  'I',  'F',  '8',  '9',  'a',   // signature and version
    0x02, 0x00, 0x01, 0x00,              // logical screen 2 × 1
    0x00,                                // packed: no global colour table
    0x00, 0x00,                          // background colour index, aspect ratio
    0x2C, 0x00, 0x00, 0x00, 0x00,        // image at 0, 0
    0x02, 0x00, 0x01, 0x00, 0x80,        // 2 × 1, local table of 2 entries
    0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,  // local colours 0 and 1
    0x02,                                // LZW minimum code size
    0x02, 0x0C, 0x0A,                    // one sub-block: clear, 1 0, end
    0x00,                                // end of the image data
    0x3B,                                // trailer
};

Bytes midiRecord() { return payloadRecord("MIDI_BEGINS_HERE", midi); }
Bytes waveRecord() { return payloadRecord("WAVE_BEGINS_HERE", wave); }
Bytes gifRecord() { return payloadRecord("GIF_BEGINS_HERE", testing::twoFrameGif); }

std::string handleText(const void* handle) {
  std::ostringstream text;
  standin::detail::appendArgument(text, handle);
  return text.str();
}

// The calls that tell the stages apart; the others (scroll bars, paint,
// message plumbing) have tests of their own.
Calls milestones() {
  // A call missing from this set is invisible to the order checks, so a new stage has to be added
  // here before a test can see it.
  static const std::set<std::string> names = {
      "GetModuleFileNameW", "timeBeginPeriod", "CreatePalette",   "RegisterClassA",
      "CreateWindowExA",    "ShowWindow",      "UpdateWindow",    "GetMessageA",
      "DispatchMessageA",   "DefWindowProcA",  "PostQuitMessage", "mciSendCommandW",
      "PlaySoundW",         "timeSetEvent",    "timeKillEvent",   "timeEndPeriod",
      "DeleteObject"};
  Calls kept;
  for (const std::string& call : standin::calls()) {
    if (names.count(call.substr(0, call.find('('))) != 0) kept.push_back(call);
  }
  return kept;
}

// Fetched once, into a buffer of MAX_PATH characters, for all three lookups.
const std::string fetchPath = "GetModuleFileNameW(0x400000, 0x*, 260)";

Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs the process player on a player file made of `records`, with TEMP
// pointing into a folder of the test's own.
class PlayerLife : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset();
    // Copied before setenv, which may invalidate the pointer getenv returned. An unset TEMP leaves
    // savedTemp_ without a value, which tells TearDown to unset the variable again instead of
    // setting it to an empty text.
    if (const char* temp = std::getenv("TEMP")) savedTemp_ = temp;
    setenv("TEMP", tempDir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (savedTemp_) {
      setenv("TEMP", savedTemp_->c_str(), 1);
    } else {
      unsetenv("TEMP");
    }
  }

  // `name` may name folders inside the player's own, which are made first.
  int run(const std::vector<Bytes>& records, const fs::path& name = "player.exe") {
    fs::create_directories((playerDir_.path() / name).parent_path());
    const std::string path = playerDir_.write(name.string(), testing::playerFile(records));
    // Makes this file the running module, the one runPlayer searches for its payloads, so it must
    // be set before the run.
    standin::setModuleFileName(path.c_str());
    return runPlayer(appInstance, showNormal);
  }

  // TEMP becomes that folder inside the test's own, made first; no name keeps
  // the test's own.
  void useTempFolder(const fs::path& name) {
    if (name.empty()) return;
    // tempFolder_ and TEMP change together, since midiFile() and waveFile() derive the expected
    // paths from tempFolder_. Call this before run().
    tempFolder_ = tempDir_.path() / name;
    fs::create_directories(tempFolder_);
    setenv("TEMP", tempFolder_.c_str(), 1);
  }

  const fs::path& tempFolder() const { return tempFolder_; }
  fs::path midiFile() const { return tempFolder_ / "tamrivo.mid"; }
  fs::path waveFile() const { return tempFolder_ / "tamrivo.wav"; }

  // The user's turns, one each time the message queue runs empty.
  void whenIdle(std::vector<std::function<void()>> turns) {
    // Each idle moment uses up one turn, and once they run out the action does nothing, so the
    // last turn has to end the loop. The position lives in the fixture because the lambda's own
    // copies are const.
    standin::setIdleAction([this, turns = std::move(turns)] {
      if (turn_ < turns.size()) turns[turn_++]();
    });
  }

  static Calls startUp() {
    // The window handle and the sound paths are known only after run(), so this list must be built
    // then. The paths remain in processPlayer after the files are removed. The sounds come before
    // ShowWindow because CreateWindowExA sends WM_CREATE before it returns.
    const std::string window = handleText(standin::createdWindow());
    return {fetchPath, "timeBeginPeriod(10)", "CreatePalette({768, 4})",
            callText("RegisterClassA", 0u, &mainWindowProc, 0, 0, appInstance, standin::loadedIcon,
                     standin::loadedCursor, standin::whiteBrush, "#1000", "TamrivoMainWin"),
            callText("CreateWindowExA", 0u, "TamrivoMainWin", "Quenlor Animation Player",
                     0x00FF0000u, CW_USEDEFAULT, CW_USEDEFAULT, 3 + 8, 2 + 8 + 19 + 19, nullptr,
                     nullptr, appInstance, nullptr),
            // WM_CREATE: frame 0 with its WAV, then the tune.
            callText("PlaySoundW", processPlayer.sounds.waveTempPath, nullptr, 0x20013),
            "timeSetEvent(100, 10, 0x*, *, 0)",
            std::string("mciSendCommandW(0, 2051, 8704, {\"sequencer\", \"") +
                processPlayer.sounds.midiTempPath + "\"})",
            "mciSendCommandW(1, 2054, 1, {*})", "ShowWindow(" + window + ", 1)",
            "UpdateWindow(" + window + ")"};
  }

  static Calls teardownAfterTheWindow(std::optional<unsigned> pendingTimer) {
    // pendingTimer is the id of a timer the message loop left running, or nothing when destroying
    // the window has killed it already. The timer is stopped before timeEndPeriod gives back the
    // 10 ms resolution that timeBeginPeriod asked for, and the palette goes last.
    Calls calls = {"PlaySoundW(null, null, 0)"};
    if (pendingTimer) calls.push_back(callText("timeKillEvent", *pendingTimer));
    return calls + Calls{"timeEndPeriod(10)", "DeleteObject(0x*)"};
  }

  void expectEverythingReleased() const {
    // Checks the end state after any kind of exit. The palette loop also passes when no palette
    // was made, as in runs that stop at the GIF.
    EXPECT_FALSE(fs::exists(midiFile()));
    EXPECT_FALSE(fs::exists(waveFile()));
    EXPECT_EQ(processPlayer.locator.sourceFile, platform::noFile);
    EXPECT_EQ(processPlayer.core.animation.frames, nullptr);
    for (const auto& [handle, palette] : standin::createdPalettes()) {
      EXPECT_TRUE(palette.deleted) << handleText(handle);
    }
  }

 private:
  testing::FreshProcessPlayer fresh_;
  testing::TempDir playerDir_;
  testing::TempDir tempDir_;
  // Declared after tempDir_, which must exist before its path can be read here.
  fs::path tempFolder_ = tempDir_.path();
  std::optional<std::string> savedTemp_;
  std::size_t turn_ = 0;
};

TEST_F(PlayerLife, StartsUpRunsAndEndsWhenTheWindowIsClosed) {
  // The first turn fires timer 1, whose WM_TIMER kills it and starts timer 2 for frame 1. The
  // second turn posts WM_CLOSE, which is message 16 in the expected calls. Destroying the window
  // stops both sounds and kills timer 2, so no timer is left for the teardown.
  whenIdle({[&] {
              // While it runs the sounds wait in their files.
              EXPECT_EQ(testing::readAll(midiFile()), midi);
              EXPECT_EQ(testing::readAll(waveFile()), wave);
              standin::firePendingTimer();
            },
            [] { standin::postMessage(standin::createdWindow(), WM_CLOSE, 0, 0); }});
  EXPECT_EQ(run({midiRecord(), waveRecord(), gifRecord()}), 0);

  const std::string window = handleText(standin::createdWindow());
  EXPECT_TRUE(callsMatch(
      milestones(),
      startUp() +
          Calls{// the timer's WM_TIMER: frame 1
                "GetMessageA(0x*, null, 0, 0)", "DispatchMessageA(0x*)", "timeKillEvent(1)",
                "timeSetEvent(200, 10, 0x*, *, 0)",
                // the close box: the window is destroyed
                "GetMessageA(0x*, null, 0, 0)", "DispatchMessageA(0x*)",
                "DefWindowProcA(" + window + ", 16, 0, 0)", "mciSendCommandW(1, 2056, 0, null)",
                "mciSendCommandW(1, 2052, 0, null)", "PlaySoundW(null, null, 0)",
                "timeKillEvent(2)", "PostQuitMessage(0)", "GetMessageA(0x*, null, 0, 0)"} +
          teardownAfterTheWindow(std::nullopt)));
  expectEverythingReleased();
}

TEST_F(PlayerLife, FileExitEndsTheLoopWithoutDestroyingTheWindowAndStillCleansUp) {
  // This message only posts the quit and the window is not destroyed, so the teardown itself must
  // stop the tune and kill timer 1, which no tick has replaced.
  whenIdle({[] { standin::postMessage(standin::createdWindow(), WM_COMMAND, 1002, 0); }});
  EXPECT_EQ(run({midiRecord(), waveRecord(), gifRecord()}), 0);

  EXPECT_TRUE(callsMatch(
      milestones(),
      startUp() +
          Calls{"GetMessageA(0x*, null, 0, 0)", "DispatchMessageA(0x*)", "PostQuitMessage(0)",
                "GetMessageA(0x*, null, 0, 0)",
                // the tune still plays and holds its file: it is stopped first
                "mciSendCommandW(1, 2056, 0, null)", "mciSendCommandW(1, 2052, 0, null)"} +
          teardownAfterTheWindow(1u)));
  expectEverythingReleased();
}

TEST_F(PlayerLife, FailedGetMessageEndsTheLoopAndStillCleansUp) {
  // GetMessage reports failure as -1, which is not zero, so a loop that tested only for zero would
  // go on with a message that was never fetched. One recorded call and no dispatch show that it
  // ends.
  standin::failCallOnce("GetMessageA");
  EXPECT_EQ(run({midiRecord(), waveRecord(), gifRecord()}), 0);
  EXPECT_EQ(standin::callsNamed("GetMessageA").size(), 1u);
  EXPECT_TRUE(standin::callsNamed("DispatchMessageA").empty());
  expectEverythingReleased();
}

TEST_F(PlayerLife, WithAGifRecordOnlyNoSoundIsTouched) {
  whenIdle({[] { standin::postMessage(standin::createdWindow(), WM_CLOSE, 0, 0); }});
  EXPECT_EQ(run({gifRecord()}), 0);
  EXPECT_EQ(standin::callsNamed("CreateWindowExA").size(), 1u);
  // Without a WAV even the stopping call PlaySoundW(null, null, 0) is left out, and the empty
  // paths below show that no sound file was named.
  EXPECT_TRUE(standin::callsNamed("PlaySoundW").empty());
  EXPECT_TRUE(standin::callsNamed("mciSendCommandW").empty());
  EXPECT_STREQ(processPlayer.sounds.midiTempPath, "");
  EXPECT_STREQ(processPlayer.sounds.waveTempPath, "");
  expectEverythingReleased();
}

// Sounds whose lengths Windows' sound code would trust past the record.
const Bytes brokenWave = testing::riffWave(
    testing::riffChunk("fmt ", testing::waveFormatFields(1, 1, 8000, 8000, 0, 8)) +
    testing::riffChunk("data", Bytes(10)));
// The track's length field claims 0x7FFFFFFF bytes, and none follow. The WAV above is broken by
// its block align of 0, where 8-bit mono needs 1.
const Bytes brokenMidi =
    testing::midiHeader(1) + testing::bytesOf("MTrk") + testing::be32(0x7FFFFFFF);

struct BrokenSound {
  const char* name;
  const Bytes* wave;
  const Bytes* midi;
  bool wavePlays, midiPlays;
};
void PrintTo(const BrokenSound& c, std::ostream* out) { *out << c.name; }

class BrokenSounds : public PlayerLife, public ::testing::WithParamInterface<BrokenSound> {};

TEST_P(BrokenSounds, AreLeftOutAndTheRestPlays) {
  const BrokenSound& c = GetParam();
  whenIdle({[] { standin::postMessage(standin::createdWindow(), WM_CLOSE, 0, 0); }});
  EXPECT_EQ(run({payloadRecord("MIDI_BEGINS_HERE", *c.midi),
                 payloadRecord("WAVE_BEGINS_HERE", *c.wave), gifRecord()}),
            0);
  EXPECT_EQ(standin::callsNamed("CreateWindowExA").size(), 1u);
  EXPECT_EQ(!standin::callsNamed("mciSendCommandW").empty(), c.midiPlays);
  EXPECT_EQ(!standin::callsNamed("PlaySoundW").empty(), c.wavePlays);
  // Checks the whole folder, not just the two expected names, so a broken sound left under another
  // name would show as well.
  EXPECT_TRUE(fs::is_empty(tempFolder()));
  expectEverythingReleased();
}

INSTANTIATE_TEST_SUITE_P(
    Records, BrokenSounds,
    ::testing::Values(BrokenSound{"BlockAlignZero", &brokenWave, &midi, false, true},
                      BrokenSound{"TrackClaimingTwoGiB", &wave, &brokenMidi, true, false}),
    [](const auto& param) { return std::string(param.param.name); });

struct EarlyExit {
  const char* name;
  // Functions rather than values: the records and the expected calls are built only when the test
  // runs, after the constants they use are ready.
  std::vector<Bytes> (*records)();
  const char* failingCall;  // null: none
  Calls (*expectedMilestones)();
  friend std::ostream& operator<<(std::ostream& out, const EarlyExit& e) { return out << e.name; }
};

Calls lookupsThen(const Calls& rest) { return Calls{fetchPath, "timeBeginPeriod(10)"} + rest; }

// The further a case gets, the more it has to undo. The first two stop before a palette is made,
// so no DeleteObject follows; the last two have a palette to delete. The WAV is already extracted
// in all four, hence the stopping PlaySoundW, while the tune was never opened, so no
// mciSendCommandW appears.
const EarlyExit earlyExits[] = {
    {"NoGifRecord",
     [] {
       return std::vector<Bytes>{midiRecord(), waveRecord()};
     },
     nullptr,
     [] {
       return lookupsThen({"PlaySoundW(null, null, 0)", "timeEndPeriod(10)"});
     }},
    {"NoGlobalColourTable",
     [] {
       return std::vector<Bytes>{midiRecord(), waveRecord(),
                                 payloadRecord("GIF_BEGINS_HERE", gifWithoutGlobalTable)};
     },
     nullptr,
     [] {
       return lookupsThen({"PlaySoundW(null, null, 0)", "timeEndPeriod(10)"});
     }},
    {"ClassNotRegistered",
     [] {
       return std::vector<Bytes>{midiRecord(), waveRecord(), gifRecord()};
     },
     "RegisterClassA",
     [] {
       return lookupsThen({"CreatePalette({768, 4})", "RegisterClassA(*)",
                           "PlaySoundW(null, null, 0)", "timeEndPeriod(10)", "DeleteObject(0x*)"});
     }},
    {"WindowNotCreated",
     [] {
       return std::vector<Bytes>{midiRecord(), waveRecord(), gifRecord()};
     },
     "CreateWindowExA",
     [] {
       return lookupsThen({"CreatePalette({768, 4})", "RegisterClassA(*)", "CreateWindowExA(*)",
                           "PlaySoundW(null, null, 0)", "timeEndPeriod(10)", "DeleteObject(0x*)"});
     }},
};

class EarlyExits : public PlayerLife, public ::testing::WithParamInterface<EarlyExit> {};

TEST_P(EarlyExits, SkipTheLoopTearDownOnceAndExitWithZero) {
  const EarlyExit& e = GetParam();
  if (e.failingCall != nullptr) standin::failCall(e.failingCall);
  EXPECT_EQ(run(e.records()), 0);
  // The full list is compared, so a second teardown or a single GetMessageA would fail the match.
  EXPECT_TRUE(callsMatch(milestones(), e.expectedMilestones()));
  EXPECT_STRNE(processPlayer.sounds.midiTempPath, "") << "the sounds were extracted";
  EXPECT_STRNE(processPlayer.sounds.waveTempPath, "") << "the sounds were extracted";
  expectEverythingReleased();
}

INSTANTIATE_TEST_SUITE_P(Steps, EarlyExits, ::testing::ValuesIn(earlyExits),
                         [](const auto& test) { return std::string(test.param.name); });

// Names that an ANSI call would garble on a Western system, and a module path
// longer than MAX_PATH, which the first GetModuleFileNameW call cuts short.
struct NamedPlayer {
  const char* name;
  fs::path player;      // inside the player's folder
  fs::path tempFolder;  // inside the test's TEMP
  Calls pathFetches;
  friend std::ostream& operator<<(std::ostream& out, const NamedPlayer& n) { return out << n.name; }
};

// Three of these and the file name give 3 × 120 + 3 separators + 10 = 373 characters even before
// the temporary folder's own path is added, which is beyond the 260 of MAX_PATH. It must stay
// above namedPlayers, which is initialised from it.
const std::string longFolder(120, 'f');

// An empty tempFolder keeps the test's own TEMP. A path that fits is fetched once; one that was
// cut is fetched again with the buffer doubled from 260 to 520 characters.
const NamedPlayer namedPlayers[] = {
    {"ChineseName", "动画.exe", "", {fetchPath}},
    {"CyrillicTemp", "player.exe", "анимация", {fetchPath}},
    {"PathBeyondMaxPath",
     fs::path(longFolder) / longFolder / longFolder / "player.exe",
     "",
     {fetchPath, "GetModuleFileNameW(0x400000, 0x*, 520)"}},
};

class NamedPlayers : public PlayerLife, public ::testing::WithParamInterface<NamedPlayer> {};

TEST_P(NamedPlayers, FindTheirPayloadsAndPlayAndRemoveTheSoundsByTheirFullNames) {
  const NamedPlayer& n = GetParam();
  useTempFolder(n.tempFolder);
  whenIdle({[&] {
    EXPECT_EQ(testing::readAll(midiFile()), midi);
    EXPECT_EQ(testing::readAll(waveFile()), wave);
    standin::postMessage(standin::createdWindow(), WM_CLOSE, 0, 0);
  }});
  EXPECT_EQ(run({midiRecord(), waveRecord(), gifRecord()}, n.player), 0);

  EXPECT_TRUE(callsMatch(standin::callsNamed("GetModuleFileNameW"), n.pathFetches));
  EXPECT_EQ(standin::callsNamed("CreateWindowExA").size(), 1u) << "the GIF was found";
  const Calls played = standin::callsNamed("PlaySoundW");
  ASSERT_FALSE(played.empty());
  // The recorded path must be the complete name, so one that lost its Cyrillic letters on the way
  // would differ here.
  EXPECT_EQ(played.front(), callText("PlaySoundW", waveFile().c_str(), nullptr, 0x20013));
  const std::string midiOpen =
      "mciSendCommandW(0, 2051, 8704, {\"sequencer\", \"" + midiFile().string() + "\"})";
  EXPECT_EQ(standin::callsNamed("mciSendCommandW").front(), midiOpen);
  expectEverythingReleased();
}

INSTANTIATE_TEST_SUITE_P(Names, NamedPlayers, ::testing::ValuesIn(namedPlayers),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tamrivo
