#include "window/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "shell/animation_loading.h"
#include "support/player_file.h"
#include "support/process_player.h"
#include "support/temp_dir.h"
#include "window/player.h"

namespace tamrivo {
namespace {

using Calls = std::vector<std::string>;
using standin::callText;
using testing::callsMatch;

const HINSTANCE appInstance = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x400000});
const HWND window = reinterpret_cast<HWND>(std::uintptr_t{0x5a10});
constexpr char midiPath[] = "/temp/tamrivo.mid";
constexpr char wavePath[] = "/temp/tamrivo.wav";

// The stand-in's words for the sound and timer calls (Windows' numbers:
// MCI_OPEN 0x803, MCI_PLAY 0x806, MCI_STOP 0x808, MCI_CLOSE 0x804).
const std::string waveStarted = callText("PlaySoundW", wavePath, nullptr, 0x20013);
const std::string waveStopped = callText("PlaySoundW", nullptr, nullptr, 0);
// The open goes to device 0, as no device exists yet; the id used by the later calls comes out of
// it.
std::string midiOpened() {
  return std::string("mciSendCommandW(0, 2051, 8704, {\"sequencer\", \"") + midiPath + "\"})";
}
// MCI takes the notified window from the low word.
std::string midiPlayed(int device, HWND to = window) {
  // The mask leaves the fixed handle as it is (0x5a10, 23056) but cuts down a created window's
  // handle if that has higher bits.
  return "mciSendCommandW(" + std::to_string(device) + ", 2054, 1, {" +
         std::to_string(reinterpret_cast<std::uintptr_t>(to) & 0xFFFF) + "})";
}
std::string handleText(HWND handle) {
  std::ostringstream text;
  standin::detail::appendArgument(text, handle);
  return text.str();
}
std::string midiStopped(int device) {
  return "mciSendCommandW(" + std::to_string(device) + ", 2056, 0, null)";
}
std::string midiClosed(int device) {
  return "mciSendCommandW(" + std::to_string(device) + ", 2052, 0, null)";
}
std::string timerArmed(unsigned milliseconds, HWND to = window) {
  return callText("timeSetEvent", milliseconds, 10u, &frameTimerCallback,
                  reinterpret_cast<std::uintptr_t>(to), 0u);
}
// A whole-screen frame of the 3 × 2 animation, drawn unscrolled.
Calls frameDrawn(HWND in = window) {
  return {callText("GetScrollPos", in, SB_VERT), callText("GetScrollPos", in, SB_HORZ),
          "InvalidateRect(" + handleText(in) + ", {0, 0, 3, 2}, 0)"};
}
Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The process player with the two-frame animation loaded and both sounds.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset();
    // A reference: mainWindowProc reads the global player, and a copy filled here would never
    // reach it.
    Player& player = processPlayer;
    player.appInstance = appInstance;
    const std::string path = dir_.write(
        "player.exe",
        testing::playerFile({testing::payloadRecord("GIF_BEGINS_HERE", testing::twoFrameGif)}));
    // A fatal failure in SetUp skips the test body, so no test runs on a player without its
    // animation. The loader reads from a path, hence the real file written to the temporary
    // directory.
    ASSERT_EQ(loadAnimation(player.locator, player.core, player.animationPalette, path.c_str(),
                            gifMarker),
              1);
    std::strcpy(player.sounds.midiTempPath, midiPath);
    std::strcpy(player.sounds.waveTempPath, wavePath);
  }

  // Sends a message as the system would and keeps only what it caused.
  LRESULT deliver(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return deliverTo(window, message, wParam, lParam);
  }
  LRESULT deliverTo(HWND to, UINT message, WPARAM wParam, LPARAM lParam) {
    mark_ = standin::calls().size();
    return mainWindowProc(to, message, wParam, lParam);
  }
  Calls callsOfLastMessage() const {
    return Calls(standin::calls().begin() + static_cast<std::ptrdiff_t>(mark_),
                 standin::calls().end());
  }
  HPALETTE palette() const { return processPlayer.animationPalette; }

 private:
  testing::FreshProcessPlayer fresh_;
  testing::TempDir dir_;
  std::size_t mark_ = 0;
};

// The wave and the first frame come before the sequencer is opened. The 100 ms are frame 0's own
// delay; frame 1's is 200 ms, which later tests use to tell the two apart.
TEST_F(MainWindow, CreateShowsTheFirstFrameThenStartsTheTune) {
  EXPECT_EQ(deliver(WM_CREATE), 0);
  EXPECT_TRUE(callsMatch(
      callsOfLastMessage(),
      Calls{waveStarted} + frameDrawn() + Calls{timerArmed(100), midiOpened(), midiPlayed(1)}));
  EXPECT_EQ(processPlayer.core.currentFrameIndex, 0);
}

// Every row of the table runs on a window that WM_CREATE has set going:
// frame 0 shown, timer 1 pending, sequencer device 1 playing.
struct Row {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  Calls expectedCalls;  // patterns: "*" for what the test cannot know
  LRESULT expectedResult;
  friend std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }
};

class Dispatch : public MainWindow, public ::testing::WithParamInterface<Row> {};

TEST_P(Dispatch, MakesTheRowsCallsInOrderAndReturnsItsResult) {
  // Uses up timer id 1 and device id 1, which the rows count on. Its own calls drop out when the
  // next delivery moves the mark.
  deliver(WM_CREATE);
  const Row& row = GetParam();
  EXPECT_EQ(deliver(row.message, row.wParam, row.lParam), row.expectedResult);
  EXPECT_TRUE(callsMatch(callsOfLastMessage(), row.expectedCalls));
}

// Widened before the shift: a WORD would be promoted to int, and a high word of 0x8000 or more
// would overflow it. words(1002, 1) gives 0x103EA.
WPARAM words(WORD low, WORD high) { return static_cast<WPARAM>(high) << 16 | low; }

const std::string defaultHandling = "DefWindowProcA(0x5a10, ";
// Scroll bars that were never set range from 0 to 100 at position 0.
const Row rows[] = {
    {"Destroy",
     WM_DESTROY,
     0,
     0,
     {midiStopped(1), midiClosed(1), waveStopped, callText("timeKillEvent", 1u),
      callText("PostQuitMessage", 0)},
     0},
    {"SessionEndStopsTheTuneThenTheWave",
     WM_ENDSESSION,
     TRUE,
     0,
     {midiStopped(1), midiClosed(1), waveStopped},
     0},
    {"CancelledSessionEndChangesNothing", WM_ENDSESSION, FALSE, 0, {}, 0},
    {"TimerStepsOneFrameWhateverItsIdentifier", WM_TIMER, 77, 0,
     Calls{callText("timeKillEvent", 1u)} + frameDrawn() + Calls{timerArmed(200)}, 0},
    {"ExitPostsTheQuitRequest", WM_COMMAND, words(1002, 0), 0, {"PostQuitMessage(0)"}, 0},
    {"ExitFromAnAcceleratorToo", WM_COMMAND, words(1002, 1), 0, {"PostQuitMessage(0)"}, 0},
    {"OtherCommandsGoToTheDefault",
     WM_COMMAND,
     words(1001, 0),
     0x77,
     {defaultHandling + "273, 1001, 119)"},
     standin::defWindowProcResult},
    {"HorizontalThumbPositionTakesTheHighWord",
     WM_HSCROLL,
     words(SB_THUMBPOSITION, 30),
     0,
     {"GetScrollRange(0x5a10, 0, 0x*, 0x*)", "GetScrollPos(0x5a10, 0)",
      "SetScrollPos(0x5a10, 0, 30, 1)", "InvalidateRect(0x5a10, null, 1)"},
     0},
    {"VerticalLineDownMovesTheVerticalBar",
     WM_VSCROLL,
     words(SB_LINEDOWN, 0),
     0,
     {"GetScrollRange(0x5a10, 1, 0x*, 0x*)", "GetScrollPos(0x5a10, 1)",
      "SetScrollPos(0x5a10, 1, 10, 1)", "InvalidateRect(0x5a10, null, 1)"},
     0},
    {"MidiEndedIsPlayedAgainFromTheStart",
     MM_MCINOTIFY,
     1,
     0x123,
     {midiStopped(1), midiClosed(1), midiOpened(), midiPlayed(2)},
     0},
    {"MidiSupersededChangesNothing", MM_MCINOTIFY, 2, 1, {}, 0},
    {"MidiAbortedChangesNothing", MM_MCINOTIFY, 4, 1, {}, 0},
    {"MidiFailedChangesNothing", MM_MCINOTIFY, 8, 1, {}, 0},
    {"MidiNotifyComparesTheWholeWParam", MM_MCINOTIFY, words(1, 1), 1, {}, 0},
    {"OtherMessagesGoToTheDefault",
     0x0003,  // WM_MOVE
     5,
     6,
     {defaultHandling + "3, 5, 6)"},
     standin::defWindowProcResult},
};

// Among the MM_MCINOTIFY rows, only a wParam of exactly 1, the normal end, replays the tune:
// device 1 is stopped and closed, and the new open yields device 2. words(1, 1) is 0x10001, which
// has the same low word but must change nothing. WM_COMMAND differs: there the low word alone
// holds the command, and 1002 quits with either high word.
INSTANTIATE_TEST_SUITE_P(Messages, Dispatch, ::testing::ValuesIn(rows),
                         [](const auto& test) { return std::string(test.param.name); });

// Windows may end the process right after WM_ENDSESSION, with no teardown.
TEST_F(MainWindow, SessionEndDeletesTheSoundFilesUnlessItWasCancelled) {
  const testing::TempDir temp;
  const std::string midiFile = temp.write("tamrivo.mid", {1});
  const std::string waveFile = temp.write("tamrivo.wav", {2});
  SoundTempPaths& sounds = processPlayer.sounds;
  std::strcpy(sounds.midiTempPath, midiFile.c_str());
  std::strcpy(sounds.waveTempPath, waveFile.c_str());
  sounds.midiHold = platform::holdFile(midiFile.c_str());  // as the extraction leaves them
  sounds.waveHold = platform::holdFile(waveFile.c_str());
  deliver(WM_CREATE);

  // The cancelled message has to come first: it must leave the files in place for the real one to
  // delete.
  deliver(WM_ENDSESSION, FALSE);
  EXPECT_TRUE(std::filesystem::exists(midiFile));
  EXPECT_TRUE(std::filesystem::exists(waveFile));

  deliver(WM_ENDSESSION, TRUE);
  EXPECT_FALSE(std::filesystem::exists(midiFile));
  EXPECT_FALSE(std::filesystem::exists(waveFile));
}

TEST_F(MainWindow, SizeSetsTheScrollBarsForThePictureSize) {
  // Frame 4, caption 19, menu 19 (the stand-in's metrics): the creation size
  // of a 3 × 2 picture, so both bars are hidden.
  standin::setWindowRect(window, RECT{10, 20, 10 + 3 + 8, 20 + 2 + 8 + 19 + 19});
  standin::setScrollBar(window, SB_HORZ, {0, 50, 0});
  standin::setScrollBar(window, SB_VERT, {0, 50, 0});
  // The message's own width and height, 255 each, must not count; the size is taken from
  // GetWindowRect, the first call made.
  EXPECT_EQ(deliver(WM_SIZE, 2, 0x00ff00ff), 0);
  const Calls calls = callsOfLastMessage();
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(callsMatch({calls.front()}, {"GetWindowRect(0x5a10, 0x*)"}));
  EXPECT_EQ(standin::scrollBar(window, SB_HORZ).maximum, 0);
  EXPECT_EQ(standin::scrollBar(window, SB_VERT).maximum, 0);

  // One pixel narrower: the picture no longer fits.
  standin::setWindowRect(window, RECT{10, 20, 10 + 2 + 8, 20 + 2 + 8 + 19 + 19});
  deliver(WM_SIZE);
  // The window is now 10 wide, which leaves 2 pixels inside the frame for a picture 3 pixels wide.
  EXPECT_GT(standin::scrollBar(window, SB_HORZ).maximum, 0);
}

// DIB_PAL_COLORS makes the colour table hold indices into the palette selected at that moment, so
// SelectPalette has to come before StretchDIBits. The old palette goes back before EndPaint
// releases the device context. Scroll positions 7 and 5 differ so that swapped axes would show:
// the canvas is drawn at (-7, -5).
TEST_F(MainWindow, PaintDrawsTheCanvasAtMinusTheScrollPositionsThroughThePalette) {
  standin::setScrollBar(window, SB_HORZ, {0, 100, 7});
  standin::setScrollBar(window, SB_VERT, {0, 100, 5});
  const IndexedBitmap& canvas = processPlayer.core.canvas;
  EXPECT_EQ(deliver(WM_PAINT), 0);
  EXPECT_TRUE(callsMatch(
      callsOfLastMessage(),
      {"BeginPaint(0x5a10, 0x*)", callText("SelectPalette", standin::paintDc, palette(), FALSE),
       callText("GetScrollPos", window, SB_HORZ), callText("GetScrollPos", window, SB_VERT),
       callText("StretchDIBits", standin::paintDc, -7, -5, 3, 2, 0, 0, 3, 2,
                static_cast<const void*>(canvas.pixels), bitmapInfo(canvas), DIB_PAL_COLORS,
                SRCCOPY),
       callText("SelectPalette", standin::paintDc, standin::defaultPalette(), FALSE),
       "EndPaint(0x5a10, 0x*)"}));
  EXPECT_EQ(standin::selectedPalette(standin::paintDc), standin::defaultPalette());
}

// The old palette goes back as a background one (TRUE) here, whereas the handling of
// WM_PALETTECHANGED restores it with FALSE.
TEST_F(MainWindow, PaletteFocusRealisesThePaletteAndReturnsWhatRealizePaletteGave) {
  const LRESULT result = deliver(WM_QUERYNEWPALETTE);
  EXPECT_EQ(result, 4) << "the palette's four entries";
  EXPECT_TRUE(callsMatch(
      callsOfLastMessage(),
      {callText("GetDC", window), callText("SelectPalette", standin::windowDc, palette(), FALSE),
       callText("RealizePalette", standin::windowDc),
       callText("SelectPalette", standin::windowDc, standin::defaultPalette(), TRUE),
       callText("ReleaseDC", window, standin::windowDc)}));
}

TEST_F(MainWindow, PaletteChangeRealisesThePaletteEvenWhenTheChangeWasItsOwn) {
  // wParam names the window whose palette change caused the message. Passing this window itself
  // shows that no exception is made for it; the result is 0, not the count of entries.
  EXPECT_EQ(deliver(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(window)), 0);
  EXPECT_TRUE(callsMatch(
      callsOfLastMessage(),
      {callText("GetDC", window), callText("SelectPalette", standin::windowDc, palette(), FALSE),
       callText("RealizePalette", standin::windowDc),
       callText("SelectPalette", standin::windowDc, standin::defaultPalette(), FALSE),
       callText("ReleaseDC", window, standin::windowDc)}));
}

TEST_F(MainWindow, AboutRunsTheModalBoxWhileTimerMessagesStillStepTheAnimation) {
  // A window that the stand-in knows, so that posted messages reach it.
  registerMainWindowClass(appInstance, appInstance);
  ASSERT_EQ(createMainWindow(appInstance, 1, processPlayer.core.animation), 1);
  const HWND created = standin::createdWindow();
  standin::firePendingTimer();  // its WM_TIMER waits in the queue
  int userActions = 0;
  // Runs once the dialog's message loop has nothing left to handle, so the waiting WM_TIMER is
  // dealt with first.
  standin::setIdleAction([&] {
    ++userActions;
    PostMessageA(standin::openDialog(), WM_COMMAND, IDOK, 0);  // Enter
  });
  EXPECT_EQ(deliverTo(created, WM_COMMAND, words(1003, 0), 0), 0);
  // The timer's kill, the frame and the new 200 ms timer stand between the opening and the end of
  // the box, so the modal loop must dispatch messages for the main window too. The PostMessageA is
  // the test's own Enter: WM_COMMAND, 273, with IDOK, 1.
  EXPECT_TRUE(callsMatch(
      callsOfLastMessage(),
      Calls{callText("DialogBoxParamA", appInstance, "#1004", created, &aboutDialogProc, LPARAM{0}),
            callText("timeKillEvent", 1u)} +
          frameDrawn(created) +
          Calls{timerArmed(200, created), "PostMessageA(0x*, 273, 1, 0)", "EndDialog(0x*, 1)"}));
  EXPECT_EQ(userActions, 1);
  EXPECT_EQ(processPlayer.core.currentFrameIndex, 1);
}

TEST_F(MainWindow, ClassHasTheProcedureIconCursorWhiteBackgroundAndMenu) {
  // appInstance and the instance argument differ here to tell them apart.
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x10000});
  const std::size_t mark = standin::calls().size();
  EXPECT_NE(registerMainWindowClass(instance, appInstance), 0);
  // The icon is loaded from appInstance while the class itself belongs to instance. The cursor is
  // asked for with a null instance, which means one of the system's own.
  EXPECT_EQ(
      Calls(standin::calls().begin() + static_cast<std::ptrdiff_t>(mark), standin::calls().end()),
      (Calls{callText("LoadIconA", appInstance, "AppIcon"),
             callText("LoadCursorA", nullptr, "#32512"), callText("GetStockObject", WHITE_BRUSH),
             callText("RegisterClassA", 0u, &mainWindowProc, 0, 0, instance, standin::loadedIcon,
                      standin::loadedCursor, standin::whiteBrush, "#1000", "TamrivoMainWin")}));
}

TEST_F(MainWindow, ClassRegistrationThatFailsGivesZero) {
  standin::failCall("RegisterClassA");
  EXPECT_EQ(registerMainWindowClass(appInstance, appInstance), 0);
}

TEST_F(MainWindow, WindowIsSizedSoItsInnerAreaIsThePictureAndShownWithTheStartUpCommand) {
  // The 356 × 245 of a larger animation, with metrics of their own.
  processPlayer.core.animation.screenWidth = 356;
  processPlayer.core.animation.screenHeight = 245;
  // Each metric has a value of its own, so that a mixed-up one changes the sum: 356 + 2 × 3 = 362
  // wide, and 245 + 2 × 5 + 18 + 20 = 293 high.
  standin::setSystemMetric(SM_CXFRAME, 3);
  standin::setSystemMetric(SM_CYFRAME, 5);
  standin::setSystemMetric(SM_CYCAPTION, 18);
  standin::setSystemMetric(SM_CYMENU, 20);
  registerMainWindowClass(appInstance, appInstance);
  const std::size_t mark = standin::calls().size();
  constexpr int showMaximized = 3;

  EXPECT_EQ(createMainWindow(appInstance, showMaximized, processPlayer.core.animation), 1);
  const HWND created = standin::createdWindow();
  const Calls calls(standin::calls().begin() + static_cast<std::ptrdiff_t>(mark),
                    standin::calls().end());
  // Gives the position of the call's first appearance, or calls.size() if it was never made, which
  // is why createdAt is compared with the size below.
  const auto at = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  const auto createdAt =
      at(callText("CreateWindowExA", 0u, "TamrivoMainWin", "Quenlor Animation Player", 0x00FF0000u,
                  CW_USEDEFAULT, CW_USEDEFAULT, 356 + 2 * 3, 245 + 2 * 5 + 18 + 20, nullptr,
                  nullptr, appInstance, nullptr));
  const auto midiAt = at(midiPlayed(1, created));
  const auto shownAt = at(callText("ShowWindow", created, showMaximized));
  const auto updatedAt = at(callText("UpdateWindow", created));
  EXPECT_LT(createdAt, static_cast<std::ptrdiff_t>(calls.size()));
  EXPECT_LT(createdAt, midiAt) << "WM_CREATE starts the tune while the window is created";
  EXPECT_LT(midiAt, shownAt);
  // Updating comes last, when the window is already shown, and has it painted without waiting for
  // the message loop.
  EXPECT_EQ(updatedAt, static_cast<std::ptrdiff_t>(calls.size()) - 1);
  // The size rule of the scroll bars finds the picture fitting.
  EXPECT_EQ(standin::scrollBar(created, SB_HORZ).maximum, 0);
  EXPECT_EQ(standin::scrollBar(created, SB_VERT).maximum, 0);
}

TEST_F(MainWindow, WindowThatCannotBeCreatedIsNeitherShownNorUpdated) {
  registerMainWindowClass(appInstance, appInstance);
  // Only creation is refused here; the class is registered, so the 0 comes from CreateWindowExA. A
  // window that does not exist has no handle to show or update.
  standin::failCall("CreateWindowExA");
  EXPECT_EQ(createMainWindow(appInstance, 1, processPlayer.core.animation), 0);
  EXPECT_TRUE(standin::callsNamed("ShowWindow").empty());
  EXPECT_TRUE(standin::callsNamed("UpdateWindow").empty());
}

}  // namespace
}  // namespace tamrivo
