/*
 * Drives the WAV and MIDI start and stop functions against a standin for the Windows sound calls,
 * which records each call as a line of text. A test builds the temp paths, acts, then compares the
 * recorded lines, the device id kept in MidiPlayback and the standin's open devices with what it
 * expects. The fixture empties the standin's record before each test, so device numbers begin at 1
 * again. The last test checks the standin itself, since the other expectations rest on its
 * numbering of devices.
 */
#include "sound/sound_playback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace tamrivo {
namespace {

using Calls = std::vector<std::string>;

constexpr char wavePath[] = "/sounds/tamrivo.wav";
constexpr char midiPath[] = "/sounds/tamrivo.mid";

// The high word is not 0, so a window handle cut to its low word shows.
HWND const window = reinterpret_cast<HWND>(std::uintptr_t{0x005A1234});
// Written as 4660 in the expected play call. The full handle would print as 5902900, so passing it
// uncut fails the comparison.
constexpr int windowLowWord = 0x1234;

// An empty argument copies just the terminator and leaves an empty path, which is how the tests
// say that a sound is absent.
SoundTempPaths pathsWith(const char* midi, const char* wave) {
  SoundTempPaths paths;
  std::strcpy(paths.midiTempPath, midi);
  std::strcpy(paths.waveTempPath, wave);
  return paths;
}

// Windows' numbers: MCI_OPEN 0x803, MCI_CLOSE 0x804, MCI_PLAY 0x806,
// MCI_STOP 0x808; MCI_OPEN_TYPE | MCI_OPEN_ELEMENT 0x2200, MCI_NOTIFY 1.
std::string mci(int device, int command, int flags, const std::string& block) {
  // The numbers come out in decimal: playCall(1) gives "mciSendCommandW(1, 2054, 1, {4660})".
  return "mciSendCommandW(" + std::to_string(device) + ", " + std::to_string(command) + ", " +
         std::to_string(flags) + ", " + block + ")";
}
std::string openCall() {
  // The device is 0 because an open has no device yet; the standin hands the new number back.
  return mci(0, 0x803, 0x2200, std::string("{\"sequencer\", \"") + midiPath + "\"}");
}
std::string playCall(int device) {
  return mci(device, 0x806, 1, "{" + std::to_string(windowLowWord) + "}");
}
std::string stopCall(int device) { return mci(device, 0x808, 0, "null"); }
std::string closeCall(int device) { return mci(device, 0x804, 0, "null"); }

class SoundPlayback : public ::testing::Test {
 protected:
  void SetUp() override { standin::reset(); }
  // Copies the calls from index `first` on, so a test can leave out those its own setup made.
  // `first` must not exceed the number of calls recorded.
  Calls callsSince(std::size_t first) const {
    return Calls(standin::calls().begin() + static_cast<std::ptrdiff_t>(first),
                 standin::calls().end());
  }
};

TEST_F(SoundPlayback, WaveStartsAsyncWithoutInterruptingItselfAndStopsWithNoSound) {
  // The MIDI path is empty and the whole record is compared, so a stray MCI call would fail this
  // test too.
  const SoundTempPaths paths = pathsWith("", wavePath);
  startWaveSound(paths);
  stopWaveSound(paths);
  // 0x20013 = SND_FILENAME | SND_NOSTOP | SND_NODEFAULT | SND_ASYNC: no SND_LOOP.
  EXPECT_EQ(standin::calls(), (Calls{"PlaySoundW(\"/sounds/tamrivo.wav\", null, 131091)",
                                     "PlaySoundW(null, null, 0)"}));
}

TEST_F(SoundPlayback, AnAbsentSoundMakesNoCallAtAll) {
  struct Case {
    const char* midi;
    const char* wave;
    const char* silentSound;
  };
  for (const Case& c :
       {Case{"", "", "both"}, Case{"", wavePath, "MIDI"}, Case{midiPath, "", "WAV"}}) {
    // SetUp runs once for the whole test, not for each row. Without this reset, the PlaySoundW
    // calls of the "MIDI" row would still be there when the "WAV" row expects none.
    standin::reset();
    const SoundTempPaths paths = pathsWith(c.midi, c.wave);
    MidiPlayback midi;
    startMidi(midi, paths, window);
    stopMidi(midi);
    startWaveSound(paths);
    stopWaveSound(paths);
    if (*c.wave == '\0') {
      EXPECT_EQ(standin::callsNamed("PlaySoundW"), Calls{}) << c.silentSound;
    }
    if (*c.midi == '\0') {
      EXPECT_EQ(standin::callsNamed("mciSendCommandW"), Calls{}) << c.silentSound;
      EXPECT_EQ(midi.midiDeviceId, 0u);
    }
  }
}

// The sequencer's states: each row starts Closed or Playing, then acts.
struct MidiCase {
  const char* name;
  bool playingBefore;
  const char* failingCommand;  // null: every command succeeds
  // A plain function pointer, so every action has this one signature, even stop, which has no use
  // for the paths.
  void (*act)(MidiPlayback&, const SoundTempPaths&);
  Calls expectedCalls;
  MCIDEVICEID deviceAfter;  // also the one device left open, unless 0
};

void PrintTo(const MidiCase& c, std::ostream* out) { *out << c.name; }

void start(MidiPlayback& midi, const SoundTempPaths& paths) { startMidi(midi, paths, window); }
void stop(MidiPlayback& midi, const SoundTempPaths&) { stopMidi(midi); }
// Stops before starting, so the row expects device 1 to be stopped and closed and the tune to play
// on device 2.
void tuneEnded(MidiPlayback& midi, const SoundTempPaths& paths) {
  stopMidi(midi);
  startMidi(midi, paths, window);
}

class MidiDevice : public SoundPlayback, public ::testing::WithParamInterface<MidiCase> {};

TEST_P(MidiDevice, MovesBetweenClosedAndPlaying) {
  const MidiCase& c = GetParam();
  const SoundTempPaths paths = pathsWith(midiPath, "");
  MidiPlayback midi;
  // This start must come before failCall, or a row's failure could hit the setup instead of the
  // action under test.
  if (c.playingBefore) {
    startMidi(midi, paths, window);
    ASSERT_EQ(midi.midiDeviceId, 1u);
  }
  if (c.failingCommand != nullptr) standin::failCall(c.failingCommand);
  // Taken after the setup, so that expectedCalls lists what the action alone does.
  const std::size_t first = standin::calls().size();

  c.act(midi, paths);

  EXPECT_EQ(callsSince(first), c.expectedCalls);
  EXPECT_EQ(midi.midiDeviceId, c.deviceAfter);
  const std::vector<MCIDEVICEID> leftOpen =
      c.deviceAfter == 0 ? std::vector<MCIDEVICEID>{} : std::vector<MCIDEVICEID>{c.deviceAfter};
  // Catches a device left open although midiDeviceId is 0: when the play fails, device 1 has
  // already been opened and has to be closed.
  EXPECT_EQ(standin::openMciDevices(), leftOpen);
}

INSTANTIATE_TEST_SUITE_P(
    States, MidiDevice,
    ::testing::Values(
        MidiCase{"OpenAndPlaySucceed", false, nullptr, start, {openCall(), playCall(1)}, 1},
        MidiCase{"OpenFails", false, "MCI_OPEN", start, {openCall()}, 0},
        MidiCase{"PlayFailsAndTheDeviceIsClosedAgain",
                 false,
                 "MCI_PLAY",
                 start,
                 {openCall(), playCall(1), closeCall(1)},
                 0},
        MidiCase{"StopClosesTheDevice", true, nullptr, stop, {stopCall(1), closeCall(1)}, 0},
        MidiCase{"TuneEndedRestartsOnAFreshDevice",
                 true,
                 nullptr,
                 tuneEnded,
                 {stopCall(1), closeCall(1), openCall(), playCall(2)},
                 2},
        MidiCase{"StartWhileOpenPlaysTheSameDevice", true, nullptr, start, {playCall(1)}, 1},
        MidiCase{"StopWhenClosedDoesNothing", false, nullptr, stop, {}, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SoundPlayback, StandinSequencerKeepsTrackOfOpenDevices) {
  MCI_OPEN_PARMSW open = {};
  open.lpstrDeviceType = L"sequencer";
  // Both opens share this block; the standin writes the new number into wDeviceID, first 1, then
  // 2.
  const auto block = reinterpret_cast<DWORD_PTR>(&open);
  ASSERT_EQ(mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE, block), 0u);
  EXPECT_EQ(open.wDeviceID, 1u);
  ASSERT_EQ(mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE, block), 0u);
  EXPECT_EQ(open.wDeviceID, 2u);
  EXPECT_EQ(mciSendCommandW(1, MCI_CLOSE, 0, 0), 0u);
  EXPECT_EQ(standin::openMciDevices(), std::vector<MCIDEVICEID>{2});
  EXPECT_NE(mciSendCommandW(1, MCI_PLAY, 0, 0), 0u) << "device 1 is closed";
  EXPECT_NE(mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE, 0), 0u) << "an open needs its block";
  // failCall takes the name of a whole function as well as that of one MCI command such as
  // "MCI_OPEN".
  standin::failCall("mciSendCommandW");
  EXPECT_NE(mciSendCommandW(2, MCI_STOP, 0, 0), 0u);
  standin::failCall("PlaySoundW");
  EXPECT_EQ(PlaySoundW(nullptr, nullptr, 0), FALSE);
}

}  // namespace
}  // namespace tamrivo
