/*
 * Runs the whole player from start to exit on small player files and compares the Windows calls it
 * makes, in order, with expected texts. The standin layer records the calls and lets a test post
 * messages, fire the timer or make a call fail. The fixture writes the player file, points TEMP at
 * a folder of its own and feeds in the user's actions through whenIdle. Actions and failures must
 * be set before run(), which returns only when the player has ended; the recorded calls and the
 * released resources are checked after that.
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

// lookupsThen spells this value out as 0x400000, so the two must change together.
const HINSTANCE appInstance = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x400000});
constexpr int showNormal = 1;

// The two payloads differ in length, so one written to the other's file cannot compare equal.
const Bytes midi = testing::patternBytes(40, 0x4D);
const Bytes wave = testing::patternBytes(60, 0x57);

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

// Formats a handle as the recorded calls do, so that it can be spliced into an expected text.
std::string handleText(const void* handle) {
  std::ostringstream text;
  standin::detail::appendArgument(text, handle);
  return text.str();
}

// The calls that tell the stages apart; the others (scroll bars, paint,
// message plumbing) have tests of their own.
Calls milestones() {
  // A call not named here is dropped, so an extra Windows call in the player goes unnoticed by
  // these sequences until its name is added.
  static const std::set<std::string> names = {
      "GetModuleFileNameA", "timeBeginPeriod", "CreatePalette",   "RegisterClassA",
      "CreateWindowExA",    "ShowWindow",      "UpdateWindow",    "GetMessageA",
      "DispatchMessageA",   "DefWindowProcA",  "PostQuitMessage", "mciSendCommandA",
      "PlaySoundA",         "timeSetEvent",    "timeKillEvent",   "timeEndPeriod",
      "DeleteObject"};
  Calls kept;
  for (const std::string& call : standin::calls()) {
    // The name is what stands before the first parenthesis: "timeKillEvent(2)" is looked up as
    // "timeKillEvent".
    if (names.count(call.substr(0, call.find('('))) != 0) kept.push_back(call);
  }
  return kept;
}

// The left list is taken by value and extended, so expected sequences can be chained without
// changing their parts.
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
    // The value is copied into a string before setenv runs, because the pointer from getenv may
    // not survive the change.
    if (const char* temp = std::getenv("TEMP")) savedTemp_ = temp;
    setenv("TEMP", tempDir_.path().c_str(), 1);
  }
  void TearDown() override {
    // No saved value means that TEMP was not set, so it is removed again instead of being left
    // empty.
    if (savedTemp_) {
      setenv("TEMP", savedTemp_->c_str(), 1);
    } else {
      unsetenv("TEMP");
    }
  }

  int run(const std::vector<Bytes>& records) {
    const std::string path = playerDir_.write("player.exe", testing::playerFile(records));
    // Set before the player starts, because it looks for its records in the file that
    // GetModuleFileNameA names.
    standin::setModuleFileName(path.c_str());
    return runPlayer(appInstance, showNormal);
  }

  fs::path midiFile() const { return tempDir_.path() / "tamrivo.mid"; }
  fs::path waveFile() const { return tempDir_.path() / "tamrivo.wav"; }

  // The user's turns, one each time the message queue runs empty.
  void whenIdle(std::vector<std::function<void()>> turns) {
    // Each idle moment uses up one turn, and once the list is spent nothing more happens, so the
    // last turn has to bring the message loop to its end.
    standin::setIdleAction([this, turns = std::move(turns)] {
      if (turn_ < turns.size()) turns[turn_++]();
    });
  }

  // Call this only after run(): it reads the created window and the temporary paths, which do not
  // exist before. A * leaves open a part that varies, such as an address.
  static Calls startUp() {
    const std::string window = handleText(standin::createdWindow());
    const std::string fetchPath =
        callText("GetModuleFileNameA", appInstance,
                 static_cast<const void*>(processPlayer.locator.scanBuffer), DWORD{4096});
    return {fetchPath, fetchPath, fetchPath, "timeBeginPeriod(10)", "CreatePalette({768, 4})",
            callText("RegisterClassA", 0u, &mainWindowProc, 0, 0, appInstance, standin::loadedIcon,
                     standin::loadedCursor, standin::whiteBrush, "#1000", "TamrivoMainWin"),
            callText("CreateWindowExA", 0u, "TamrivoMainWin", "Quenlor Animation Player",
                     0x00FF0000u, CW_USEDEFAULT, CW_USEDEFAULT, 3 + 8, 2 + 8 + 19 + 19, nullptr,
                     nullptr, appInstance, nullptr),
            // WM_CREATE: frame 0 with its WAV, then the tune.
            callText("PlaySoundA", processPlayer.sounds.waveTempPath, nullptr, 0x20013),
            "timeSetEvent(100, 10, 0x*, *, 0)",
            std::string("mciSendCommandA(0, 2051, 8704, {\"sequencer\", \"") +
                processPlayer.sounds.midiTempPath + "\"})",
            "mciSendCommandA(1, 2054, 1, {*})", "ShowWindow(" + window + ", 1)",
            "UpdateWindow(" + window + ")"};
  }

  // Takes the id of the timer still pending when the message loop ends, or nothing if the window's
  // destruction has already killed it. The kill belongs between stopping the sound and ending the
  // timer period.
  static Calls teardownAfterTheWindow(std::optional<unsigned> pendingTimer) {
    Calls calls = {"PlaySoundA(null, null, 0)"};
    if (pendingTimer) calls.push_back(callText("timeKillEvent", *pendingTimer));
    return calls + Calls{"timeEndPeriod(10)", "DeleteObject(0x*)"};
  }

  // processPlayer outlives the run, so its fields can still be read here. The palette loop also
  // passes when no palette was created, as in the exits that come before CreatePalette.
  void expectEverythingReleased() const {
    EXPECT_FALSE(fs::exists(midiFile()));
    EXPECT_FALSE(fs::exists(waveFile()));
    EXPECT_EQ(processPlayer.locator.sourceFile, platform::noFile);
    EXPECT_EQ(processPlayer.picture.animation.frames, nullptr);
    for (const auto& [handle, palette] : standin::createdPalettes()) {
      EXPECT_TRUE(palette.deleted) << handleText(handle);
    }
  }

 private:
  testing::FreshProcessPlayer fresh_;
  testing::TempDir playerDir_;
  // The folder is removed with the fixture, after TearDown has already pointed TEMP elsewhere.
  testing::TempDir tempDir_;
  std::optional<std::string> savedTemp_;
  std::size_t turn_ = 0;
};

TEST_F(PlayerLife, StartsUpRunsAndEndsWhenTheWindowIsClosed) {
  // The first turn must look at the sound files now, since both are gone when run() returns. It
  // then fires the timer to bring frame 1, and the second turn closes the window.
  whenIdle({[&] {
              // While it runs the sounds wait in their files.
              EXPECT_EQ(testing::readAll(midiFile()), midi);
              EXPECT_EQ(testing::readAll(waveFile()), wave);
              standin::firePendingTimer();
            },
            [] { standin::postMessage(standin::createdWindow(), WM_CLOSE, 0, 0); }});
  EXPECT_EQ(run({midiRecord(), waveRecord(), gifRecord()}), 0);

  const std::string window = handleText(standin::createdWindow());
  // Timer 1 is killed and replaced by timer 2 with 200 ms, which the window's destruction kills,
  // so the teardown has no timer left. Stopping the sound appears twice, once from the destruction
  // and once from the teardown.
  EXPECT_TRUE(callsMatch(
      milestones(),
      startUp() +
          Calls{// the timer's WM_TIMER: frame 1
                "GetMessageA(0x*, null, 0, 0)", "DispatchMessageA(0x*)", "timeKillEvent(1)",
                "timeSetEvent(200, 10, 0x*, *, 0)",
                // the close box: the window is destroyed
                "GetMessageA(0x*, null, 0, 0)", "DispatchMessageA(0x*)",
                "DefWindowProcA(" + window + ", 16, 0, 0)", "mciSendCommandA(1, 2056, 0, null)",
                "mciSendCommandA(1, 2052, 0, null)", "PlaySoundA(null, null, 0)",
                "timeKillEvent(2)", "PostQuitMessage(0)", "GetMessageA(0x*, null, 0, 0)"} +
          teardownAfterTheWindow(std::nullopt)));
  expectEverythingReleased();
}

TEST_F(PlayerLife, FileExitEndsTheLoopWithoutDestroyingTheWindowAndStillCleansUp) {
  whenIdle({[] { standin::postMessage(standin::createdWindow(), WM_COMMAND, 1002, 0); }});
  EXPECT_EQ(run({midiRecord(), waveRecord(), gifRecord()}), 0);

  // No WM_TIMER arrived and the window was not destroyed, so timer 1 is still pending and the
  // teardown has to kill it.
  EXPECT_TRUE(callsMatch(
      milestones(),
      startUp() +
          Calls{"GetMessageA(0x*, null, 0, 0)", "DispatchMessageA(0x*)", "PostQuitMessage(0)",
                "GetMessageA(0x*, null, 0, 0)",
                // the tune still plays and holds its file: it is stopped first
                "mciSendCommandA(1, 2056, 0, null)", "mciSendCommandA(1, 2052, 0, null)"} +
          teardownAfterTheWindow(1u)));
  expectEverythingReleased();
}

TEST_F(PlayerLife, FailedGetMessageEndsTheLoopAndStillCleansUp) {
  // GetMessage reports failure as -1, which is not zero: a loop that stopped only on zero would go
  // on to dispatch a message that was never filled in.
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
  EXPECT_TRUE(standin::callsNamed("PlaySoundA").empty());
  EXPECT_TRUE(standin::callsNamed("mciSendCommandA").empty());
  // Empty paths show that no sound was extracted; the early exits below expect both to be filled.
  EXPECT_STREQ(processPlayer.sounds.midiTempPath, "");
  EXPECT_STREQ(processPlayer.sounds.waveTempPath, "");
  expectEverythingReleased();
}

// The records and the expected calls are given as functions, so the lists are built when a case
// runs and not while the program's globals are being initialised.
struct EarlyExit {
  const char* name;
  std::vector<Bytes> (*records)();
  const char* failingCall;  // null: none
  Calls (*expectedMilestones)();
  friend std::ostream& operator<<(std::ostream& out, const EarlyExit& e) { return out << e.name; }
};

Calls lookupsThen(const Calls& rest) {
  // The buffer's address is left open here, whereas startUp demands the exact one. The path is
  // fetched three times even if the file has no GIF record.
  const std::string fetchPath = "GetModuleFileNameA(0x400000, 0x*, 4096)";
  return Calls{fetchPath, fetchPath, fetchPath, "timeBeginPeriod(10)"} + rest;
}

// The later a case stops, the more it has to undo. Without a usable GIF no palette exists yet, so
// no DeleteObject follows; a failed class or window comes after CreatePalette and needs it. A GIF
// with only a local colour table ends the start-up at the same point as no GIF at all.
const EarlyExit earlyExits[] = {
    {"NoGifRecord",
     [] {
       return std::vector<Bytes>{midiRecord(), waveRecord()};
     },
     nullptr,
     [] {
       return lookupsThen({"PlaySoundA(null, null, 0)", "timeEndPeriod(10)"});
     }},
    {"NoGlobalColourTable",
     [] {
       return std::vector<Bytes>{midiRecord(), waveRecord(),
                                 payloadRecord("GIF_BEGINS_HERE", gifWithoutGlobalTable)};
     },
     nullptr,
     [] {
       return lookupsThen({"PlaySoundA(null, null, 0)", "timeEndPeriod(10)"});
     }},
    {"ClassNotRegistered",
     [] {
       return std::vector<Bytes>{midiRecord(), waveRecord(), gifRecord()};
     },
     "RegisterClassA",
     [] {
       return lookupsThen({"CreatePalette({768, 4})", "RegisterClassA(*)",
                           "PlaySoundA(null, null, 0)", "timeEndPeriod(10)", "DeleteObject(0x*)"});
     }},
    {"WindowNotCreated",
     [] {
       return std::vector<Bytes>{midiRecord(), waveRecord(), gifRecord()};
     },
     "CreateWindowExA",
     [] {
       return lookupsThen({"CreatePalette({768, 4})", "RegisterClassA(*)", "CreateWindowExA(*)",
                           "PlaySoundA(null, null, 0)", "timeEndPeriod(10)", "DeleteObject(0x*)"});
     }},
};

class EarlyExits : public PlayerLife, public ::testing::WithParamInterface<EarlyExit> {};

TEST_P(EarlyExits, SkipTheLoopTearDownOnceAndExitWithZero) {
  const EarlyExit& e = GetParam();
  if (e.failingCall != nullptr) standin::failCall(e.failingCall);
  EXPECT_EQ(run(e.records()), 0);
  EXPECT_TRUE(callsMatch(milestones(), e.expectedMilestones()));
  // The sounds are extracted before the failing step, so finding their files gone below means that
  // they were deleted, not that they were never written.
  EXPECT_STRNE(processPlayer.sounds.midiTempPath, "") << "the sounds were extracted";
  EXPECT_STRNE(processPlayer.sounds.waveTempPath, "") << "the sounds were extracted";
  expectEverythingReleased();
}

// GoogleTest builds test names from these, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Steps, EarlyExits, ::testing::ValuesIn(earlyExits),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tamrivo
