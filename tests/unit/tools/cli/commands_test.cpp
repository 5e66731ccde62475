// The tool's commands end to end, through the functions the command line
// calls: files in, files and messages out, exit codes.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>

#include "support/decoded_frames.h"
#include "support/gif_bytes.h"
#include "support/player_file.h"
#include "support/problem_text.h"
#include "support/temp_dir.h"
#include "support/tool_process.h"
#include "tools/cli/demo_command.h"
#include "tools/cli/extract_command.h"
#include "tools/cli/info_command.h"
#include "tools/cli/pack_command.h"
#include "tools/demo/demo_content.h"
#include "tools/foundation/grouped_number.h"
#include "tools/gif/min_delay.h"
#include "tools/player_file/built_in_stub.h"
#include "tools/player_file/player_lookup.h"
#include "tools/rewrite/player_rewrite.h"

namespace tamrivo::tool {
namespace {

namespace fs = std::filesystem;
using namespace tamrivo::testing;

// Two frames: the first with a delay of 0, the second without a control.
const Bytes animationGif =
    encodeGif({8,
               6,
               {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}},
               {{0, 0, 8, 6, Bytes(48, 1), 0}, {2, 2, 4, 2, Bytes(8, 2), std::nullopt}},
               true,
               ""});
// What info says of animationGif.
const std::string animationGifReport =
    "GIF: 8x6 logical screen, 4 colours, 2 frames, 20 ms per loop\n"
    "GIF: memory for decoded frames and canvas: 104 bytes (56 + 48)\n"
    "GIF: the player shows it otherwise than a browser, and pack rewrites such a GIF so that it "
    "does not:\n"
    "  2 frames with a delay of 0 or 1 (the first is frame 1) last 10 ms in the player and 100 "
    "ms in a browser\n";
// The sound is 7,717 / 22,050 = 0.34998 s long, which the report cuts to 0.3 s, and 22,050 samples
// of 16 bits make 352,800 bits a second, shown as 353 kbit/s. Other demo content would need a new
// report text.
const Bytes sound = demoSound();
// What pack and info say of it: 7,717 samples.
const std::string soundReport = "sound: PCM WAV, 16-bit, 22,050 Hz mono, 353 kbit/s, 0.3 s\n";
const Bytes tune = demoTune();
// Its size is 312 bytes, and that number stands in the refusal messages for the stub that holds a
// GIF record and for the signed stub. If windowsProgram() changes its length, those texts must
// change with it.
const Bytes fakeStub = windowsProgram();

// Runs `job` in a child process that, like most users, may not enter a
// folder without permission (root may); its exit code, or -1 when it did not
// exit, with what it wrote to its error stream in `message`.
int exitCodeAsAnUnprivilegedUser(const std::function<int(const Console&)>& job,
                                 std::string& message) {
  // The pipe carries the error text from child to parent: after the fork the two processes share
  // no memory, so a string filled in the child would stay empty here.
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    constexpr uid_t nobody = 65534;
    // The group goes first, because after setuid the process has no right to change its group any
    // more. Exit code 99 marks a failed switch, so that the job is not run with root's rights and
    // taken for a pass.
    if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(99);
    std::ostringstream out, err;
    const int exitCode = job({out, err});
    const std::string text = err.str();
    // Both ways out of the child use _exit, which skips the exit handlers and stream flushes that
    // the child inherited from the test program. Otherwise buffered test output could appear
    // twice.
    if (write(pipeEnds[1], text.data(), text.size()) < 0) _exit(98);
    _exit(exitCode);
  }
  // The parent must close its own copy of the write end. While any copy is open, read below waits
  // for more instead of returning 0, and the loop would not end.
  close(pipeEnds[1]);
  char buffer[256];
  // Reads until the child's end of the pipe is closed. This comes before waitpid because a child
  // with more text than the pipe holds would block in write, and parent and child would then wait
  // for each other.
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal has no exit code, so it gives -1, which no expected exit code
  // equals.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and
// empty streams. Within one test the streams keep growing from command to command, and a test that
// compares a later command's whole output has to clear them first.
class ToolCommand : public ::testing::Test {
 protected:
  // Returns the full path for use in settings. Writing a name again replaces the file, which tests
  // use to swap a packed player for its signed copy and to call fullPack() more than once.
  fs::path put(const std::string& name, const Bytes& bytes) const { return dir.write(name, bytes); }
  // Every file in the folder, by name.
  std::vector<std::string> listing() const {
    // Holds bare file names, so that an expected list does not depend on where the folder lies.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      names.push_back(entry.path().filename());
    // A directory iterator gives entries in no fixed order, and the tests compare this list with
    // lists written in sorted order.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Keeps the GIF as it is, so that the records hold the bytes given.
  PackSettings fullPack() const {
    // The values are positional: GIF, WAV, MIDI, output, stub, minimum delay. An empty path leaves
    // out a sound, takes the built-in stub or, for the output, puts the player beside the GIF.
    PackSettings pack{put("anim.gif", animationGif), put("boing.wav", sound),
                      put("tune.mid", tune),         dir.path() / "player.exe",
                      put("stub.exe", fakeStub),     std::nullopt};
    // animationGif has delays that the player shows otherwise, so with this flag a successful pack
    // writes the delay warning to err. Tests that expect an empty err switch the flag off or raise
    // the delays.
    pack.keepGif = true;
    return pack;
  }

  // The folder must come before whatever uses it, and its path is the base of each file that put()
  // writes.
  TempDir dir;
  std::ostringstream out, err;
  // Declared after the two streams since it is built from them, and members are initialised in the
  // order of declaration.
  const Console console{out, err};
};

TEST_F(ToolCommand, PackThenExtractGivesBackTheSameBytes) {
  const PackSettings pack = fullPack();
  ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();
  // The whole text is compared, so this also fixes the order GIF, WAV, MIDI, the grouped thousands
  // and that the sound's report follows the line on the sizes.
  EXPECT_EQ(out.str(), "wrote " + pack.out.string() + ": the stub (" + grouped(fakeStub.size()) +
                           " bytes), then GIF " + grouped(animationGif.size()) + " bytes, WAV " +
                           grouped(sound.size()) + " bytes, MIDI " + grouped(tune.size()) +
                           " bytes\n" + soundReport);
  // Both frames count: the first has a delay of 0, and the second has no graphic control and so no
  // delay, which is treated as 0.
  EXPECT_EQ(err.str(),
            "warning: frames with a delay of 0 or 1 last 10 ms in the player and 100 "
            "ms in browsers; --min-delay 10 gives browser timing (2 frames, the first "
            "is frame 1)\n");

  // Drops pack's report, since the comparison below takes all of what extract prints.
  out.str("");
  ASSERT_EQ(runExtract(pack.out, dir.path() / "back", console), exitSuccess) << err.str();
  EXPECT_EQ(readAll(dir.path() / "back" / "animation.gif"), animationGif);
  EXPECT_EQ(readAll(dir.path() / "back" / "sound.wav"), sound);
  EXPECT_EQ(readAll(dir.path() / "back" / "tune.mid"), tune);
  const std::string back = (dir.path() / "back").string();
  // Extract prints sizes without grouping, unlike pack, hence std::to_string here and grouped()
  // above.
  EXPECT_EQ(out.str(), "GIF: wrote " + back + "/animation.gif (" +
                           std::to_string(animationGif.size()) + " bytes)\nWAV: wrote " + back +
                           "/sound.wav (" + std::to_string(sound.size()) + " bytes)\nMIDI: wrote " +
                           back + "/tune.mid (" + std::to_string(tune.size()) + " bytes)\n");
}

TEST_F(ToolCommand, InfoReportsTheRecordsThatWerePackedAndTheGif) {
  const PackSettings pack = fullPack();
  ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();
  out.str("");
  err.str("");
  ASSERT_EQ(runInfo(pack.out, console), exitSuccess) << err.str();
  // The records follow the stub in the order GIF, WAV, MIDI, each after its head and length.
  const std::size_t gifAt = fakeStub.size() + 17 + 4;
  // A record head is the name between '*' and ':', so 15 + 2 = 17 bytes for GIF_BEGINS_HERE and 16
  // + 2 = 18 for the WAVE and MIDI names, and each is followed by a length of 4 bytes. With the
  // stub of 312 bytes the GIF's data starts at 312 + 17 + 4 = 333. The sums leave no room for
  // padding between records, which these payloads do not need.
  const std::size_t waveAt = gifAt + animationGif.size() + 18 + 4;
  const std::size_t midiAt = waveAt + sound.size() + 18 + 4;
  // The lookups are listed as MIDI, WAVE, GIF, the reverse of the order in which the records lie
  // in the file.
  EXPECT_EQ(out.str(), pack.out.string() +
                           ": the player's lookups find\n"
                           "  MIDI_BEGINS_HERE  data at offset " +
                           std::to_string(midiAt) + ", " + std::to_string(tune.size()) +
                           " bytes\n"
                           "  WAVE_BEGINS_HERE  data at offset " +
                           std::to_string(waveAt) + ", " + std::to_string(sound.size()) +
                           " bytes\n"
                           "  GIF_BEGINS_HERE   data at offset " +
                           std::to_string(gifAt) + ", " + std::to_string(animationGif.size()) +
                           " bytes\n"
                           "stub: " +
                           std::to_string(fakeStub.size()) +
                           " bytes, another stub\n"
                           "signature: none\n" +
                           soundReport + animationGifReport);
}

// The stub as a signature leaves it: the security directory (entry 4 of the
// PE32 data directories) naming a certificate table at the end of the file.
Bytes signedCopy(Bytes program) {
  // Comes to 216: the PE header at 0x40, 24 bytes of PE signature and file header, 96 bytes of
  // PE32 optional header before the data directories, then four entries of 8 bytes. It holds only
  // for a program whose PE header stands at 0x40.
  constexpr std::size_t securityEntry = 0x40 + 24 + 96 + 4 * 8;
  // Taken before the file grows, so that it is where the table will start. The security entry
  // holds a file offset, unlike the other directories, which hold addresses in the loaded image.
  const auto offset = static_cast<std::uint32_t>(program.size());
  constexpr std::uint32_t tableSize = 16;
  // Writes offset and size as little-endian 32-bit numbers, lowest byte first. The shift is by 8 *
  // i, since multiplication binds tighter: for 312 = 0x138 the bytes are 0x38, 0x01, 0, 0.
  for (int i = 0; i < 4; ++i) {
    program[securityEntry + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(offset >> 8 * i);
    program[securityEntry + 4 + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(tableSize >> 8 * i);
  }
  // Appends the table that the entry now names. Only its place and size matter to these tests, so
  // its content is mere filler.
  program.resize(program.size() + tableSize, 0xA5);
  return program;
}

TEST_F(ToolCommand, InfoNamesTheStubAndAnySignatureAddedAfterPacking) {
  // Copied into Bytes so that the built-in stub fits the same case table and put() as the fake
  // one.
  const Bytes builtIn(builtInStub().begin(), builtInStub().end());
  const struct {
    const char* name;
    // A reference, so the table does not copy the stubs. It stays valid because builtIn and
    // fakeStub both outlive the loop.
    const Bytes& stub;
    bool signedAfterPacking;
    std::string stubLine;
  } cases[] = {
      {"built-in", builtIn, false,
       "stub: " + std::to_string(builtIn.size()) + " bytes, the built-in 32-bit player"},
      {"another", fakeStub, false,
       "stub: " + std::to_string(fakeStub.size()) + " bytes, another stub"},
      {"signed", fakeStub, true,
       "stub: " + std::to_string(fakeStub.size()) + " bytes, another stub"},
  };
  for (const auto& c : cases) {
    PackSettings pack = fullPack();
    pack.stub = put(std::string(c.name) + "-stub.exe", c.stub);
    // Each case gets its own stub and player names, so no case reads what another one left.
    pack.out = dir.path() / (std::string(c.name) + ".exe");
    ASSERT_EQ(runPack(pack, console), exitSuccess) << c.name << err.str();
    // Read before signing, since the size of the unsigned player is the offset at which the
    // certificate table must be reported.
    const Bytes packed = readAll(pack.out);
    std::string signatureLine = "signature: none";
    if (c.signedAfterPacking) {
      // The signature goes on the finished player because pack refuses a stub that already carries
      // one. It adds bytes only at the end and fills in the directory entry, so the stub line must
      // still give the stub's own size.
      put(pack.out.filename(), signedCopy(packed));
      signatureLine =
          "signature: a certificate table of 16 bytes at offset " + std::to_string(packed.size());
    }
    out.str("");
    ASSERT_EQ(runInfo(pack.out, console), exitSuccess) << c.name << err.str();
    // The newlines around and between the two texts make them whole lines that follow each other
    // directly. Without them a longer line that merely contains the text would pass too.
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\n" + c.stubLine + "\n" + signatureLine + "\n"))
        << c.name;
  }
}

// Real payloads that would hide or fake a record head where they stand.
TEST_F(ToolCommand, PackPlacesAwkwardPayloadsWhereThePlayerFindsThem) {
  // Pack must find an order or a padding for these payloads, as it may not change them: the tests
  // want the same bytes back. In the GIF's comment the space after \x05 ends the hex escape, which
  // would otherwise take in further hex digits.
  struct Case {
    const char* name;
    Bytes gif, wave;
  } cases[] = {
      // The MIDI head after it needs a padding byte.
      {"WaveEndingInStar", animationGif, sound + bytesOf("*")},
      // The WAV must come first, or its lookup would stop inside the GIF.
      {"GifCommentHoldingAWaveHead",
       encodeGif({8,
                  6,
                  {{0, 0, 0}, {255, 0, 0}},
                  {{0, 0, 8, 6, Bytes(48, 1), 10}},
                  false,
                  "see *WAVE_BEGINS_HERE:\x05 for the sound"}),
       sound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The GIF is kept as it is here, which matters for the second case: the comment with the false
    // head has to reach the packed file.
    PackSettings pack = fullPack();
    pack.animation = put("awkward.gif", c.gif);
    pack.wave = put("awkward.wav", c.wave);
    ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();
    // Each case extracts to a folder of its own, because extract refuses to overwrite files that
    // are already there unless forced.
    ASSERT_EQ(runExtract(pack.out, dir.path() / c.name, console), exitSuccess) << err.str();
    EXPECT_EQ(readAll(dir.path() / c.name / "animation.gif"), c.gif);
    EXPECT_EQ(readAll(dir.path() / c.name / "sound.wav"), c.wave);
    EXPECT_EQ(readAll(dir.path() / c.name / "tune.mid"), tune);
  }
}

TEST_F(ToolCommand, PackWithMinDelayRaisesTheDelaysOfThePackedGif) {
  PackSettings pack = fullPack();
  // The unit is a hundredth of a second, so 10 is the 100 ms that a browser gives to delays of 0
  // or 1.
  pack.minDelay = 10;
  ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();
  EXPECT_EQ(err.str(), "") << "the raised delays leave nothing to warn about";
  // Reads the GIF back through the lookup that finds records in a player, so a GIF that was packed
  // but cannot be found fails the test here.
  const auto packed = readFoundPayload(pack.out, gifKind);
  ASSERT_TRUE(packed) << problemText(packed);
  EXPECT_EQ(valueOf(packed), valueOf(raiseDelays(animationGif, 10)));
  // Takes the frames of the input and changes nothing but the delay. Equality then shows that
  // pixels, positions and frame count came through the raising untouched, and that the second
  // frame, which had no control, now has a delay.
  auto expected = parsedFrames(animationGif);
  for (auto& frame : expected) frame.delay = 10;
  EXPECT_EQ(parsedFrames(*packed), expected);
}

// 64 x 64: frame 1 all index 1 for 3 hundredths, then frame 2 changes only
// two far corners for 20, which the rewrite writes as images of their own.
Bytes farCornersGif() {
  // A square of 64 keeps the two changed pixels far apart: one image that covers both would span
  // all 4,096 pixels, while two small images need only the corners.
  constexpr std::uint16_t side = 64;
  std::vector<std::uint8_t> corners(side * side, 0);  // index 0 is transparent
  corners.front() = corners.back() = 2;
  // The flags 0x81 announce a global table of 2^(1+1) = 4 colours, enough for the indices 0 to 2.
  // In the second control, 0x01 switches on transparency, so the pixels of index 0 leave the first
  // frame visible.
  return gifHeader(side, side, 0x81) + graphicControl(3) +
         imageOf(0, 0, side, side, 0, {}, std::vector<std::uint8_t>(side * side, 1)) +
         graphicControl(20, 0x01) + imageOf(0, 0, side, side, 0, {}, corners) + trailer;
}

// --min-delay raises the delays as a browser reads them, not the short
// images that the rewrite splits a frame into.
TEST_F(ToolCommand, PackRaisesTheDelaysBeforeTheRewriteSplitsFrames) {
  // The last value is the minimum delay. keepGif stays at its default, with which pack rewrites
  // the GIF.
  PackSettings pack{put("corners.gif", farCornersGif()), {}, {}, dir.path() / "corners.exe",
                    put("stub.exe", fakeStub),           10};
  ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();

  const auto packed = readFoundPayload(pack.out, gifKind);
  ASSERT_TRUE(packed) << problemText(packed);
  const auto images = parsedFrames(*packed);
  // Without a split the sum below would prove nothing, so the test first makes sure that there are
  // more images than frames.
  ASSERT_GT(images.size(), 2u) << "the far corners are written as images of their own";
  // Frame 1 goes from 3 to 10 and frame 2 keeps its 20, so all images together last 30 hundredths.
  // If the raising came after the split, short images that belong to one frame would each be
  // lifted to 10 and the sum would exceed 30.
  int hundredths = 0;
  for (const auto& image : images) hundredths += image.delay;
  EXPECT_EQ(hundredths, 10 + 20);
}

TEST_F(ToolCommand, InfoOnAPlayerThatPackWroteSaysItShowsWhatPackMeant) {
  // The same GIF without a minimum delay, so the first frame keeps its 3 hundredths and the
  // rewrite still has a frame to split.
  PackSettings pack{
      put("corners.gif", farCornersGif()), {},          {}, dir.path() / "corners.exe",
      put("stub.exe", fakeStub),           std::nullopt};
  ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();
  // Makes sure that the GIF was really rewritten. A GIF that was kept would not reach the message
  // looked for below.
  ASSERT_THAT(out.str(), ::testing::HasSubstr("GIF: rewritten for the player"));
  out.str("");
  ASSERT_EQ(runInfo(pack.out, console), exitSuccess) << err.str();
  EXPECT_THAT(
      out.str(),
      ::testing::HasSubstr("GIF: written by pack for the player, which shows it as pack meant\n"));
  // The split leaves images that info, taking them for an ordinary GIF's frames, could report as
  // shown differently by a browser. For pack's own output this report must not appear.
  EXPECT_THAT(out.str(), ::testing::Not(::testing::HasSubstr("otherwise")));
}

TEST_F(ToolCommand, PackWritesBesideTheGifByDefaultAndMakesThePlayerExecutable) {
  // The output path is empty, so pack has to derive it from the GIF: anim.gif gives anim.exe in
  // the same folder.
  PackSettings pack{put("anim.gif", animationGif), {},          {}, {},
                    put("stub.exe", fakeStub),     std::nullopt};
  ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();
  const fs::path player = dir.path() / "anim.exe";
  ASSERT_TRUE(fs::exists(player));
  const fs::perms perms = fs::status(player).permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  // The full listing is compared, so a leftover file of whatever name fails the test.
  EXPECT_EQ(listing(), (std::vector<std::string>{"anim.exe", "anim.gif", "stub.exe"}))
      << "no temporary file is left";
}

TEST_F(ToolCommand, PackCarriesTheBuilt32BitStubUnlessToldOtherwise) {
  // The path is set by the build and names the player program as built. An empty read means that
  // it is missing, and the comparison below would then say nothing useful.
  const Bytes built = readAll(TAMRIVO_WIN32_PLAYER);
  ASSERT_FALSE(built.empty()) << TAMRIVO_WIN32_PLAYER;
  // The form of std::equal with four iterators also compares the lengths, so a stub that is only a
  // prefix of the built program does not pass.
  EXPECT_TRUE(std::equal(built.begin(), built.end(), builtInStub().begin(), builtInStub().end()))
      << "the tool carries " << TAMRIVO_WIN32_PLAYER << " as it is now";

  // The empty fifth value is the stub's path, which makes pack use the one it carries.
  PackSettings pack{put("anim.gif", animationGif), {}, {}, dir.path() / "p.exe", {}, std::nullopt};
  pack.keepGif = true;
  ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();
  const Bytes player = readAll(pack.out);
  // The next comparison walks the player for the length of the stub, and this check ensures that
  // the player has that many bytes.
  ASSERT_GT(player.size(), built.size());
  EXPECT_TRUE(std::equal(built.begin(), built.end(), player.begin()));
  const auto packed = readFoundPayload(pack.out, gifKind);
  EXPECT_EQ(valueOf(packed), animationGif) << problemText(packed);
}

// A GIF that the player shows as a browser does: full frames, long delays.
const Bytes playerReadyGif =
    encodeGif({8,
               6,
               {{0, 0, 0}, {255, 0, 0}},
               {{0, 0, 8, 6, Bytes(48, 1), 10}, {0, 0, 8, 6, Bytes(48, 0), 10}},
               true,
               ""});

TEST_F(ToolCommand, PackKeepsAGifThatThePlayerShowsAsABrowserDoesByteForByte) {
  PackSettings pack = fullPack();
  // Rewriting is allowed here, so the unchanged bytes come from pack's own verdict on the GIF and
  // not from the flag.
  pack.keepGif = false;
  pack.animation = put("ready.gif", playerReadyGif);
  ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();
  // The summary comes after the lines on the file and the sound, hence EndsWith. Two frames of 10
  // hundredths make the 0.2 s a pass.
  EXPECT_THAT(out.str(),
              ::testing::EndsWith("GIF: kept as it is: the player shows it as a browser does; "
                                  "canvas 8x6, 2 frames, loops forever, 0.2 s a pass as a "
                                  "browser shows it\n"));
  EXPECT_EQ(err.str(), "");
  const auto packed = readFoundPayload(pack.out, gifKind);
  EXPECT_EQ(valueOf(packed), playerReadyGif) << problemText(packed);
}

TEST_F(ToolCommand, PackRewritesWhatThePlayerShowsOtherwiseAndExtractGivesTheRewrite) {
  PackSettings pack = fullPack();
  pack.keepGif = false;
  // The same colour is written as 0x102030 in the expected rewrite below, so the two have to
  // change together. It shows that pack hands its background setting on to the rewrite.
  pack.background = rgb(0x10, 0x20, 0x30);
  ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();
  // The expected bytes come from calling the rewrite directly. The test thus checks that pack
  // passes the right input and options and stores the result unchanged, not whether the rewrite
  // itself is right.
  const Bytes expected = rewriteForPlayer(animationGif, {.background = 0x102030}).gif;
  ASSERT_FALSE(expected.empty());
  // A pass takes 0.2 s although the file's delays are 0, because a browser shows each of the two
  // frames for 100 ms.
  EXPECT_THAT(out.str(),
              ::testing::EndsWith("GIF: rewritten for the player: canvas 8x6, 2 frames, "
                                  "loops forever, 0.2 s a pass as a browser shows it; an "
                                  "image a frame; 2 colours (exact), " +
                                  grouped(animationGif.size()) + " bytes before, " +
                                  grouped(expected.size()) + " after\n"));
  EXPECT_EQ(err.str(), "") << "nothing is left that the player shows otherwise";
  EXPECT_EQ(readAll(pack.animation), animationGif) << "the input is never changed";

  ASSERT_EQ(runExtract(pack.out, dir.path() / "back", console), exitSuccess) << err.str();
  // The rewritten GIF comes back, not the input: extract reads the record, and pack does not store
  // the original beside it.
  EXPECT_EQ(readAll(dir.path() / "back" / "animation.gif"), expected) << "what the player plays";
}

// Each frame changes the two ends of a long line: cut in two images each,
// the frames would pass the player's limit of 65,536, so some stay whole.
TEST_F(ToolCommand, PackSplitsFramesOnlyWithinThePlayersFrameLimit) {
  // The first frame is one image and the 32,769 later ones could be two each, which makes 65,539
  // images. That is 3 over the limit, so three frames must stay whole: 1 + 3 + 2 * 32,766 =
  // 65,536.
  constexpr int frames = 32770;
  constexpr std::uint16_t width = 1000;
  // The header carries no loop extension, so the report says that it plays once. The first frame
  // fills the line with colour 3, which the later frames do not use.
  Bytes gif = gifHeader(width, 1, 0x81) + graphicControl(2) +
              imageOf(0, 0, width, 1, 0, {}, Bytes(width, 3));
  // Later frames: colour 1 or 2 at both ends, index 0 transparent between.
  Bytes ends[2];
  // Two encoded frames are enough for the whole GIF. They are built once and appended again and
  // again, which spares encoding 32,769 images.
  for (int colour = 1; colour <= 2; ++colour) {
    Bytes pixels(width, 0);
    pixels.front() = pixels.back() = static_cast<std::uint8_t>(colour);
    ends[colour - 1] = graphicControl(2, 0x01) + imageOf(0, 0, width, 1, 0, {}, pixels);
  }
  // Odd frames take colour 2 and even ones colour 1, so each frame changes both ends of the line.
  // A frame equal to the one before it would have nothing to split.
  for (int frame = 1; frame < frames; ++frame) gif += ends[frame % 2];
  gif += trailer;
  const PackSettings pack{put("long.gif", gif),      {},          {}, dir.path() / "long.exe",
                          put("stub.exe", fakeStub), std::nullopt};
  ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();
  // At 2 hundredths each, 32,770 frames last 655.4 s. The image count is exactly the limit, so the
  // room is used up and not exceeded.
  EXPECT_THAT(out.str(),
              ::testing::HasSubstr(
                  "32,770 frames, plays once, 655.4 s a pass as a browser shows it; 65,536 "
                  "images for 32,770 frames: parts of frames that change"));
  out.str("");
  err.str("");
  // Info has to accept a player whose GIF stands exactly at the limit. It prints the count without
  // a thousands separator, unlike pack.
  EXPECT_EQ(runInfo(pack.out, console), exitSuccess) << out.str() << err.str();
  EXPECT_THAT(out.str(), ::testing::HasSubstr("65536 frames"));
}

TEST_F(ToolCommand, PackKeepGifPacksAsItIsWithTheWarningsOfWhatThePlayerShowsOtherwise) {
  const PackSettings pack = fullPack();
  ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();
  // The rewrite's report starts with "GIF: ", colon included. The line on the sizes says "GIF"
  // followed by a number, so it does not match.
  EXPECT_THAT(out.str(), ::testing::Not(::testing::HasSubstr("GIF: ")));
  EXPECT_THAT(err.str(), ::testing::HasSubstr("warning: frames with a delay of 0 or 1"));
}

// One refusal: `change` spoils settings that would otherwise pack, so that the message can only
// come from that change. It gets the folder too, for cases that need a file of their own.
struct RefusalCase {
  const char* name;
  std::function<void(PackSettings&, const TempDir&)> change;
  std::string message;  // after "error: "; $DIR stands for the folder
};

// GoogleTest finds this by its name and prints a failing case by it, instead of dumping the bytes
// of the struct.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// Joins the shared folder and streams with the parameter. ToolCommand already derives from
// ::testing::Test, so only the parameter interface is added.
class PackRefusal : public ToolCommand, public ::testing::WithParamInterface<RefusalCase> {};

// Also: whatever stood at the output before is still there, and no
// temporary file is left beside it.
TEST_P(PackRefusal, ExitsWithOneAndALineSayingWhyAndLeavesTheOutputAlone) {
  PackSettings pack = fullPack();
  const Bytes oldPlayer = bytesOf("an older player");
  // Stands at the output path of fullPack(), so that a refused pack has something it could damage.
  put("player.exe", oldPlayer);
  GetParam().change(pack, dir);
  // Taken after `change`, since a case may write input files of its own. What differs later was
  // then done by pack.
  const auto before = listing();
  std::map<std::string, Bytes> contents;
  for (const auto& name : before) contents[name] = readAll(dir.path() / name);

  EXPECT_EQ(runPack(pack, console), exitRefused);
  std::string message = GetParam().message;
  const std::string dirMark = "$DIR";
  // The folder's name is known only at run time, while the cases are built before any test runs.
  // The first mark is replaced, and no message has more than one.
  if (const auto at = message.find(dirMark); at != std::string::npos) {
    message.replace(at, dirMark.size(), dir.path().string());
  }
  // The whole of err is compared, so a warning before the refusal fails the test as well. Cases
  // must either be refused before pack warns or use a GIF that gives no warning.
  EXPECT_EQ(err.str(), "error: " + message + "\n");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(listing(), before);
  // The listing shows that no file came or went; this shows that none changed, the old player and
  // the inputs included.
  for (const auto& [name, bytes] : contents) EXPECT_EQ(readAll(dir.path() / name), bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PackRefusal,
    ::testing::Values(
        // Kept as it is: rewritten, it would have a global colour table.
        RefusalCase{"GifWithoutGlobalColourTable",
                    [](PackSettings& p, const TempDir& d) {
                      // The third argument is the flags byte: 0 announces no global table, whereas
                      // the default of gifHeader() has one.
                      p.animation =
                          d.write("plain.gif", gifHeader(4, 2, 0) + image(0, 0, 4, 2) + trailer);
                    },
                    "the GIF has no global colour table; the player would show nothing"},
        RefusalCase{"GifWithoutFramesToRewrite",
                    [](PackSettings& p, const TempDir& d) {
                      p.animation = d.write("empty.gif", gifHeader(4, 2) + trailer);
                      p.keepGif = false;
                    },
                    "the GIF has no frames; the player would show nothing"},
        RefusalCase{"TextForAGifToRewrite",
                    [](PackSettings& p, const TempDir& d) {
                      // The same text gives another message when it is to be kept, in TextForAGif:
                      // the rewrite reports the missing signature, the check of a GIF kept as it
                      // is reports the missing colour table.
                      p.animation = d.write("notes.txt", bytesOf("hello"));
                      p.keepGif = false;
                    },
                    "not a GIF: it does not start with GIF87a or GIF89a; the player would show "
                    "nothing"},
        RefusalCase{"EmptyGifToRewrite",
                    [](PackSettings& p, const TempDir& d) {
                      p.animation = d.write("zero.gif", {});
                      p.keepGif = false;
                    },
                    "the file is empty"},
        RefusalCase{"WaveThatIsNotRiffWithARewrittenGif",
                    [](PackSettings& p, const TempDir&) {
                      // The tune is a valid file in the wrong place, so pack can name the option
                      // that it belongs to. With rewriting on, the refusal must still come without
                      // a report of the rewrite on out.
                      p.wave = p.midi;
                      p.keepGif = false;
                    },
                    "the sound is a MIDI tune; give it with --midi, not as the WAV sound"},
        RefusalCase{"GifWithoutFrames",
                    [](PackSettings& p, const TempDir& d) {
                      p.animation = d.write("empty.gif", gifHeader(4, 2) + trailer);
                    },
                    "the GIF has no frames; the player would show nothing"},
        RefusalCase{"TextForAGif",
                    [](PackSettings& p, const TempDir& d) {
                      p.animation = d.write("notes.txt", bytesOf("hello"));
                    },
                    "the GIF has no global colour table; the player would show nothing"},
        RefusalCase{
            "EmptyGif",
            [](PackSettings& p, const TempDir& d) { p.animation = d.write("zero.gif", {}); },
            "the file is empty"},
        RefusalCase{"WaveThatIsNotRiff", [](PackSettings& p, const TempDir&) { p.wave = p.midi; },
                    "the sound is a MIDI tune; give it with --midi, not as the WAV sound"},
        RefusalCase{"MidiThatIsNotMidi", [](PackSettings& p, const TempDir&) { p.midi = p.wave; },
                    "not a MIDI tune: it does not start with \"MThd\""},
        RefusalCase{"OutputIsTheGif",
                    [](PackSettings& p, const TempDir& d) { p.out = d.path() / "." / "anim.gif"; },
                    "refusing to overwrite the input $DIR/anim.gif"},
        RefusalCase{"OutputIsTheStub", [](PackSettings& p, const TempDir&) { p.out = p.stub; },
                    "refusing to overwrite the input $DIR/stub.exe"},
        RefusalCase{"MinDelayOnACutGif",
                    [](PackSettings& p, const TempDir& d) {
                      Bytes cut = animationGif;
                      // Three bytes are more than the one-byte trailer, so the file ends inside a
                      // block. The offset 71 in the message depends on the exact bytes of
                      // animationGif.
                      cut.resize(cut.size() - 3);
                      p.animation = d.write("cut.gif", cut);
                      p.minDelay = 10;
                    },
                    "cannot raise the delays: the GIF ends inside a block that starts at offset "
                    "71"},
        RefusalCase{"StubThatAlreadyHoldsAGifRecord",
                    [](PackSettings& p, const TempDir& d) {
                      // A complete record after the stub's 312 bytes: head, a length of 1 in
                      // little-endian order, and one byte of data. The player's lookup would find
                      // this one before the record that pack adds.
                      p.stub =
                          d.write("player-as-stub.exe",
                                  fakeStub + bytesOf("*GIF_BEGINS_HERE:") + Bytes{1, 0, 0, 0, 'x'});
                      // A delay of 10 hundredths gives no delay warning, so the error line stands
                      // alone in err as the test demands.
                      p.animation = d.write("slow.gif", gifHeader(4, 2) + graphicControl(10) +
                                                            image(0, 0, 4, 2) + trailer);
                      p.wave.clear();
                      p.midi.clear();
                    },
                    "the stub holds a \"*GIF_BEGINS_HERE:\" record head at offset 312, which "
                    "the player's lookup would take for a record"},
        RefusalCase{"SignedStub",
                    [](PackSettings& p, const TempDir& d) {
                      // The table of signedCopy() starts where the stub ended, which is the offset
                      // 312 in the message.
                      p.stub = d.write("signed.exe", signedCopy(fakeStub));
                    },
                    "the stub carries a signature (a certificate table of 16 bytes at offset "
                    "312), which the records packed after it would break: give the unsigned "
                    "stub, and sign the player after pack"},
        RefusalCase{"StubThatIsNoWindowsProgram",
                    [](PackSettings& p, const TempDir& d) {
                      p.stub = d.write("script.exe", bytesOf("#!/bin/sh\n"));
                    },
                    "the stub is not a Windows GUI program: it does not start with an MZ header"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ToolCommand, PackIntoAMissingFolderFailsWithoutLeavingAnything) {
  PackSettings pack = fullPack();
  pack.out = dir.path() / "missing" / "player.exe";
  EXPECT_EQ(runPack(pack, console), exitRefused);
  // EndsWith is needed because the delay warning comes first: the write fails only after the GIF
  // has been looked at.
  EXPECT_THAT(err.str(), ::testing::EndsWith("error: cannot write " + pack.out.string() +
                                             ": No such file or directory\n"));
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST_F(ToolCommand, PackWritesAnOutputWhoseNameIsAsLongAsTheFolderAllows) {
  PackSettings pack = fullPack();
  // The name has 244 bytes. Linux file systems commonly allow 255, which leaves 11 for whatever a
  // temporary name would add to it.
  const std::string longName = std::string(240, 'p') + ".exe";
  pack.out = dir.path() / longName;
  ASSERT_EQ(runPack(pack, console), exitSuccess) << err.str();
  EXPECT_EQ(listing(),
            (std::vector<std::string>{"anim.gif", "boing.wav", longName, "stub.exe", "tune.mid"}));
}

TEST_F(ToolCommand, PackIntoAFolderThatMayNotBeEnteredFailsWithOneLine) {
  PackSettings pack = fullPack();
  const fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  // Without any permission nobody but root can create a file in the folder, and so the job below
  // runs in a child that has given up root.
  fs::permissions(locked, fs::perms::none);
  pack.out = locked / "player.exe";
  std::string message;
  // The job gets the child's console, not the fixture's: what the child wrote to its copy of err
  // would not reach this process. Its text comes back in `message`.
  EXPECT_EQ(
      exitCodeAsAnUnprivilegedUser(
          [&pack](const Console& childConsole) { return runPack(pack, childConsole); }, message),
      exitRefused);
  EXPECT_THAT(message, ::testing::EndsWith("error: cannot write " + pack.out.string() +
                                           ": Permission denied\n"));
}

// A device or FIFO may never end, and what cannot fit a record is not read.
TEST_F(ToolCommand, InputsThatAreNoRegularFileOrCannotFitARecordAreRefusedUnread) {
  const fs::path fifo = dir.path() / "pipe";
  // Opening a FIFO to read blocks until someone opens it to write, and nobody does here. A command
  // that opened it in the usual way would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = put("huge", {});
  // One byte over the limit: 2,147,483,648 against 2,147,483,647. Growing the file leaves a hole,
  // so it takes no such space on disk.
  fs::resize_file(huge, largestRecord + 1);
  // The pointer to a member picks the setting to replace, so one function serves the GIF, both
  // sounds and the stub. The other settings stay valid, and only the replaced input can be the
  // cause of a refusal.
  const auto packWith = [this](fs::path PackSettings::*input, const fs::path& file) {
    PackSettings pack{put("anim.gif", animationGif), {}, {},
                      dir.path() / "p.exe",          {}, std::nullopt};
    pack.*input = file;
    return runPack(pack, console);
  };
  const struct {
    fs::path input;
    std::string why;
    bool playerMayBe;  // a player may be that large: its records are limited, not the file
  } inputs[] = {
      {"/dev/zero", "it is a character device, not a regular file", false},
      {fifo, "it is a FIFO, not a regular file", false},
      {dir.path(), "it is a directory, not a regular file", false},
      {huge, "it is 2147483648 bytes, more than a record holds (2147483647)", true},
  };
  const struct {
    const char* name;
    std::function<int(const fs::path&)> run;
    // True for commands that take a whole player as input. Together with playerMayBe it decides
    // which pairs are left out.
    bool readsPlayers;
  } commands[] = {
      {"pack GIF", [&](const fs::path& in) { return packWith(&PackSettings::animation, in); },
       false},
      {"pack --wav", [&](const fs::path& in) { return packWith(&PackSettings::wave, in); }, false},
      {"pack --midi", [&](const fs::path& in) { return packWith(&PackSettings::midi, in); }, false},
      {"pack --stub", [&](const fs::path& in) { return packWith(&PackSettings::stub, in); }, false},
      {"demo --stub",
       [&](const fs::path& in) {
         return runDemo({dir.path() / "d.exe", in}, console);
       },
       false},
      {"info", [&](const fs::path& in) { return runInfo(in, console); }, true},
      {"extract", [&](const fs::path& in) { return runExtract(in, dir.path() / "x", console); },
       true},
  };
  for (const auto& input : inputs) {
    for (const auto& [command, run, readsPlayers] : commands) {
      // Drops two of the 28 pairs, the huge file with info and with extract: its size alone is no
      // reason to refuse a player.
      if (readsPlayers && input.playerMayBe) continue;
      err.str("");
      EXPECT_EQ(run(input.input), exitRefused) << command << ' ' << input.input;
      // The whole of err is one line, so the unreadable input must be refused before pack gives
      // its delay warning.
      EXPECT_EQ(err.str(), "error: cannot read " + input.input.string() + ": " + input.why + "\n")
          << command;
    }
  }
  // out is not cleared between the runs, so this covers all of them at once.
  EXPECT_EQ(out.str(), "");
}

// A file of `pieces` in turn, each followed by a hole of `zeros` bytes that
// costs no disk.
struct SparsePiece {
  Bytes bytes;
  // The length of the hole after the bytes; 0 lets the next piece follow directly.
  std::uint64_t zeros;
};
fs::path writeSparse(const fs::path& file, const std::vector<SparsePiece>& pieces) {
  std::ofstream out(file, std::ios::binary);
  std::uint64_t size = 0;
  for (const SparsePiece& piece : pieces) {
    // Seeking past the end and writing there leaves a hole that reads as zeros. The position is
    // counted in 64 bits because the files made here pass 3 GiB.
    out.seekp(static_cast<std::streamoff>(size));
    out.write(reinterpret_cast<const char*>(piece.bytes.data()),
              static_cast<std::streamsize>(piece.bytes.size()));
    size += piece.bytes.size() + piece.zeros;
  }
  // Closing writes out what the stream still buffers. A later flush would come after the resize
  // and could change the file behind it.
  out.close();
  // The hole after the last piece has no write behind it to extend the file, so the size is set
  // explicitly.
  fs::resize_file(file, size);
  return file;
}

// pack writes players of two sounds of nearly 2 GiB each; the record limit is
// a record's, not the player's.
TEST_F(ToolCommand, InfoAndExtractReadAPlayerLargerThanARecordHolds) {
  // 1,677,721,600 bytes: below the record limit of 2,147,483,647 for one sound, while two of them
  // exceed it together.
  const std::uint32_t soundBytes = 1600u << 20;
  // A header of 44 bytes for PCM, mono, 8,000 Hz (0x1F40) and 8 bits. The RIFF length is 36 +
  // soundBytes, which is everything after its own field.
  const Bytes waveHeader = bytesOf("RIFF") + le32(36 + soundBytes) + bytesOf("WAVE") +
                           bytesOf("fmt ") + le32(16) +
                           Bytes{1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0} +
                           bytesOf("data") + le32(soundBytes);
  // MIDI numbers are big-endian, unlike those of WAV and of the record heads: a header of 6 bytes
  // with format 0, one track and 96 ticks a quarter note, then one track as long as the sound.
  const Bytes midiHeader =
      bytesOf("MThd") + be32(6) + be16(0) + be16(1) + be16(96) + bytesOf("MTrk") + be32(soundBytes);
  const auto head = [](const char* name, std::uint64_t length) {
    return bytesOf(std::string("*") + name + ":") + le32(static_cast<std::uint32_t>(length));
  };
  const std::uint64_t waveLength = waveHeader.size() + soundBytes;
  const std::uint64_t midiLength = midiHeader.size() + soundBytes;
  const fs::path player =
      writeSparse(dir.path() / "large.exe",
                  {{fakeStub + head("GIF_BEGINS_HERE", animationGif.size()) + animationGif, 0},
                   {head("WAVE_BEGINS_HERE", waveLength) + waveHeader, soundBytes},
                   {head("MIDI_BEGINS_HERE", midiLength) + midiHeader, soundBytes}});
  // Guards the test itself: the two sounds alone make 3,355,443,200 bytes, over 3 GiB, and a
  // smaller file would not try what the test is about.
  ASSERT_GT(fs::file_size(player), std::uint64_t{3} << 30);

  ASSERT_EQ(runInfo(player, console), exitSuccess) << err.str();
  // Counted as in the report on packed records: 17 + 4 bytes before the GIF's data, 18 + 4 before
  // the sound's.
  const std::uint64_t waveAt = fakeStub.size() + 17 + 4 + animationGif.size() + 18 + 4;
  EXPECT_THAT(out.str(), ::testing::HasSubstr("  MIDI_BEGINS_HERE  data at offset " +
                                              std::to_string(waveAt + waveLength + 18 + 4) + ", " +
                                              std::to_string(midiLength) + " bytes\n"));
  EXPECT_THAT(out.str(), ::testing::HasSubstr("sound: PCM WAV, 8-bit, 8,000 Hz mono"));

  ASSERT_EQ(runExtract(player, dir.path() / "x", console), exitSuccess) << err.str();
  const struct {
    const char* name;
    std::uint64_t size;
    const Bytes& start;
  } extracted[] = {{"sound.wav", waveLength, waveHeader},
                   {"tune.mid", midiLength, midiHeader},
                   {"animation.gif", animationGif.size(), animationGif}};
  // Checks the size and the opening bytes only, which spares reading two files of 1.6 GB into
  // memory. The rest of each sound is the hole of zeros.
  for (const auto& file : extracted) {
    const fs::path path = dir.path() / "x" / file.name;
    EXPECT_EQ(fs::file_size(path), file.size) << file.name;
    std::ifstream in(path, std::ios::binary);
    Bytes start(file.start.size());
    in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, file.start) << file.name;
  }
}

// Renaming onto such an entry would replace the entry itself.
TEST_F(ToolCommand, OutputsThatAreNoRegularFileAreLeftAlone) {
  // The link's target. It must keep its content, or a command has written through the link.
  const fs::path kept = put("kept.exe", bytesOf("kept"));
  const fs::path link = dir.path() / "link.exe", folder = dir.path() / "folder.exe",
                 fifo = dir.path() / "fifo.exe";
  fs::create_symlink(kept, link);
  fs::create_directory(folder);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    fs::path output;
    fs::file_type type;
    std::string why;
  } outputs[] = {
      {link, fs::file_type::symlink, "it is a symbolic link, not a regular file"},
      {folder, fs::file_type::directory, "it is a directory, not a regular file"},
      {fifo, fs::file_type::fifo, "it is a FIFO, not a regular file"},
  };
  // The demo gets the fake stub as well, so both commands differ only in their content.
  const fs::path stub = put("stub.exe", fakeStub);
  for (const auto& output : outputs) {
    const std::string refusal =
        "error: refusing to replace " + output.output.string() + ": " + output.why + "\n";
    PackSettings pack = fullPack();
    pack.out = output.output;
    err.str("");
    EXPECT_EQ(runPack(pack, console), exitRefused);
    // The text is the refusal alone, though this GIF would give a delay warning: pack checks the
    // output before it warns.
    EXPECT_EQ(err.str(), refusal) << "pack";
    err.str("");
    EXPECT_EQ(runDemo({output.output, stub}, console), exitRefused);
    EXPECT_EQ(err.str(), refusal) << "demo";
    // symlink_status looks at the entry itself. fs::status would follow the link and report the
    // regular file behind it.
    EXPECT_EQ(fs::symlink_status(output.output).type(), output.type);
  }
  EXPECT_EQ(readAll(kept), bytesOf("kept"));

  const fs::path extracted = dir.path() / "extracted";
  fs::create_directory(extracted);
  // Extract picks its file names itself, so the link is put where the GIF would go.
  fs::create_symlink(kept, extracted / "animation.gif");
  ASSERT_EQ(runPack(fullPack(), console), exitSuccess) << err.str();
  err.str("");
  // Force allows replacing regular files only. fullPack() is called again just for its output
  // path, where the player of the line above lies.
  EXPECT_EQ(runExtract(fullPack().out, extracted, console, true), exitRefused) << "even forced";
  EXPECT_EQ(err.str(), "error: refusing to replace " + (extracted / "animation.gif").string() +
                           ": it is a symbolic link, not a regular file\n");
  EXPECT_EQ(readAll(kept), bytesOf("kept"));
  EXPECT_TRUE(fs::is_symlink(extracted / "animation.gif"));
}

// Waits until `watch` reports a file made whose name ends in `ending` (true)
// or `child` ends first (false).
bool madeBeforeTheEnd(int watch, pid_t child, const std::string& ending) {
  // A descriptor for the process, which becomes readable when it ends. It lets one poll wait for
  // both events, and it does not reap the child, so the caller still has to call waitpid.
  const int childEnd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  pollfd waits[] = {{watch, POLLIN, 0}, {childEnd, POLLIN, 0}};
  // The buffer is read as inotify_event structures below, so it needs their alignment, which a
  // plain char array does not promise.
  alignas(inotify_event) char events[4096];
  // Waits without a time limit, since either the file or the child's end must come. If both are
  // reported at once the child's end wins and the result is false, as it is then too late for a
  // signal.
  while (poll(waits, 2, -1) > 0 && (waits[1].revents & POLLIN) == 0) {
    const ssize_t got = read(watch, events, sizeof events);
    // One read can return several events, and each has its own length: the fixed structure plus
    // `len` bytes of name.
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      // An event without a name has a `len` of 0, and its name must not be read. The name is
      // padded with zero bytes, at the first of which the string stops.
      if (event->len > 0 && std::string(event->name).ends_with(ending)) {
        close(childEnd);
        return true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(childEnd);
  return false;
}

// The built tool's command line: 0 for help and success, 1 for a refused
// job, 2 for wrong usage.
TEST_F(ToolCommand, CommandLineGivesItsExitCode) {
  // An existing file that is no GIF. Commands get past the check that the file exists and fail on
  // its content, which separates code 1 from code 2.
  const std::string notGif = put("notes.txt", bytesOf("no GIF here")).string();
  const std::string folder = dir.path().string();
  // A path that does not exist counts as wrong usage, as does a folder given to dump, whereas a
  // file with the wrong content is a refused job. A new case must be put on the right side of that
  // line.
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {{"--help"}, exitSuccess},
      {{"pack", "--help"}, exitSuccess},
      {{"info", "--help"}, exitSuccess},
      {{"extract", "--help"}, exitSuccess},
      {{"dump", "--help"}, exitSuccess},
      {{"demo", "--help"}, exitSuccess},
      {{"--version"}, exitSuccess},
      {{}, exitUsage},
      {{"bake"}, exitUsage},
      {{"pack"}, exitUsage},
      {{"pack", folder + "/no-such.gif"}, exitUsage},
      {{"pack", notGif, "--min-delay", "0"}, exitUsage},
      {{"pack", notGif, "--loud"}, exitUsage},
      {{"pack", notGif, "--background", "white"}, exitUsage},
      {{"pack", notGif, "--background", "#fff"}, exitUsage},
      {{"extract", notGif}, exitUsage},
      {{"dump"}, exitUsage},
      {{"info", folder + "/no-such.exe"}, exitUsage},
      {{"extract", folder + "/no-such.exe", folder}, exitUsage},
      {{"dump", folder + "/no-such.gif"}, exitUsage},
      {{"dump", folder}, exitUsage},
      {{"pack", notGif, "-o", folder + "/refused.exe"}, exitRefused},
      {{"info", notGif}, exitRefused},
      {{"dump", notGif}, exitRefused},
      {{"demo", "-o", folder + "/demo.exe"}, exitSuccess},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The arguments are collected only for the failure message, which then shows the command line
    // to repeat.
    for (const std::string& argument : c.arguments) shown += " " + argument;
    EXPECT_EQ(waitForTool(startTool(c.arguments)).exitCode, c.exitCode) << "tamrivo" << shown;
  }
  // Both files are checked after the loop: the refused pack must have written nothing, and the
  // demo, the last case, must have left its player.
  EXPECT_FALSE(fs::exists(dir.path() / "refused.exe"));
  EXPECT_TRUE(fs::exists(dir.path() / "demo.exe"));
}

// A command is set up alone only when the arguments name it first, so the
// help that names none must still show every command, and a command named
// later must still be there.
TEST_F(ToolCommand, HelpShowsEveryCommandAndEachCommandItsOptions) {
  // The texts are looked for one by one, so the layout of the help may change freely as long as
  // the names stay.
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> shown;
  } cases[] = {
      {{"--help"}, {"pack", "info", "extract", "dump", "demo"}},
      {{"--help", "dump"}, {"FILE", "--frames"}},
      {{"pack", "--help"}, {"GIF", "--wav", "--midi", "--min-delay", "--background", "--keep-gif"}},
      {{"info", "--help"}, {"FILE"}},
      {{"extract", "--help"}, {"FILE", "DIR", "--force"}},
      {{"dump", "--help"}, {"FILE", "--frames"}},
      {{"demo", "--help"}, {"--output", "--stub"}},
      {{"--version"}, {TAMRIVO_VERSION}},
  };
  for (const auto& c : cases) {
    // Inside this namespace `testing` means tamrivo::testing, the project's own helpers. This is
    // why GoogleMock's names are written with a leading `::`.
    const std::string output = testing::toolOutput(c.arguments);
    for (const std::string& text : c.shown) {
      // Reads the first argument without a check, so each case needs at least one.
      EXPECT_THAT(output, ::testing::HasSubstr(text)) << "tamrivo " << c.arguments[0];
    }
  }
}

TEST_F(ToolCommand, PackEndedByASignalLeavesNoTemporaryFile) {
  // A sound long enough that writing the player takes a while.
  const std::uint32_t soundBytes = 64u << 20;
  // Only the 44 bytes of the header are written, for PCM, mono, 44,100 Hz and 16 bits. They
  // announce 64 MiB of sound, which the resize below supplies as a hole.
  const fs::path wave =
      put("long.wav", bytesOf("RIFF") + le32(36 + soundBytes) + bytesOf("WAVE") + bytesOf("fmt ") +
                          le32(16) +
                          Bytes{1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0} +
                          bytesOf("data") + le32(soundBytes));
  fs::resize_file(wave, 44 + soundBytes);
  const fs::path gif = put("anim.gif", animationGif);
  const fs::path output = dir.path() / "out";
  // The player gets a folder of its own, so that creating the inputs sets off no event and the
  // folder must be empty afterwards.
  fs::create_directory(output);
  for (const int signalNumber : {SIGTERM, SIGINT}) {
    // The watch is in place before the tool starts. Set up later, it could miss the temporary
    // file, and the wait would then last until the tool ended.
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, output.c_str(), IN_CREATE), 0);
    const pid_t tool = startTool({"pack", gif.string(), "--keep-gif", "--wav", wave.string(), "-o",
                                  (output / "player.exe").string()});
    // The signal has to arrive while the temporary file exists. Sent earlier it would find nothing
    // to remove, and sent after the end it would test nothing.
    const bool madeTemporaryFile = madeBeforeTheEnd(watch, tool, ".tmp");
    close(watch);
    if (madeTemporaryFile) kill(tool, signalNumber);
    int status = 0;
    // Reaps the child before the assertions, which may leave the test at once. Until then its
    // process number stays taken, so the kill above cannot hit another process.
    waitpid(tool, &status, 0);
    ASSERT_TRUE(madeTemporaryFile) << "the tool ended before writing";
    // The tool must die of the signal and not exit with a code of its own, so that a shell or
    // script that started it can see the interruption.
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signalNumber);
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_TRUE(fs::is_empty(output)) << strsignal(signalNumber);
  }
}

TEST(ToolFailures, WhatACommandThrowsGivesOneErrorLineAndExitCodeOne) {
  const struct {
    const char* name;
    // The throwing cases spell out `-> int`: a lambda that only throws would have the return type
    // void, which does not fit here.
    std::function<int()> run;
    int exitCode;
    std::string err;
  } cases[] = {
      {"Done", [] { return exitSuccess; }, exitSuccess, ""},
      {"Refused", [] { return exitRefused; }, exitRefused, ""},
      {"OutOfMemory", []() -> int { throw std::bad_alloc(); }, exitRefused,
       "error: out of memory\n"},
      {"Failure", []() -> int { throw std::runtime_error("the disk went away"); }, exitRefused,
       "error: the disk went away\n"},
  };
  // New streams for each case, since this test has no fixture and each comparison takes the whole
  // text.
  for (const auto& c : cases) {
    std::ostringstream out, err;
    // A returned code must pass through unchanged and silently; an exception becomes exitRefused
    // and one line on err.
    EXPECT_EQ(runReportingFailures({out, err}, c.run), c.exitCode) << c.name;
    EXPECT_EQ(err.str(), c.err) << c.name;
    EXPECT_EQ(out.str(), "") << c.name;
  }
}

TEST_F(ToolCommand, DemoWritesAPlayerOfTheBuiltInContent) {
  const fs::path player = dir.path() / "demo.exe";
  ASSERT_EQ(runDemo({player, put("stub.exe", fakeStub)}, console), exitSuccess) << err.str();
  EXPECT_EQ(err.str(), "") << "the demo needs no warning";
  // The packed GIF equals the encoded one byte for byte, so the demo's animation must be one that
  // the player already shows as intended.
  EXPECT_EQ(valueOf(readFoundPayload(player, gifKind)), encodeGif(demoAnimation()));
  EXPECT_EQ(valueOf(readFoundPayload(player, waveKind)), demoSound());
  EXPECT_EQ(valueOf(readFoundPayload(player, midiKind)), demoTune());
  EXPECT_NE(fs::status(player).permissions() & fs::perms::owner_exec, fs::perms::none);
}

// A release is checked by rebuilding it; the demo it makes is too.
TEST_F(ToolCommand, DemoWritesTheSameBytesEachTime) {
  const fs::path first = dir.path() / "first.exe";
  const fs::path second = dir.path() / "second.exe";
  // An empty stub path takes the built-in stub, so the comparison covers that part of the player
  // as well.
  ASSERT_EQ(runDemo({first, {}}, console), exitSuccess) << err.str();
  ASSERT_EQ(runDemo({second, {}}, console), exitSuccess) << err.str();
  // Compares to a plain bool, since EXPECT_EQ would print the bytes of both players on a failure.
  EXPECT_TRUE(readAll(first) == readAll(second));
}

// Players are sent by mail and chat: the demo, with the built-in stub, stays
// under 60 KB.
TEST_F(ToolCommand, DemoWithTheBuiltInStubIsUnder60Kilobytes) {
  const fs::path player = dir.path() / "demo.exe";
  ASSERT_EQ(runDemo({player, {}}, console), exitSuccess) << err.str();
  const std::uintmax_t size = fs::file_size(player);
  // %ju expects a uintmax_t, which is just what file_size returns. The size is printed on success
  // too, so the distance to the limit can be followed.
  std::printf("demo player: %ju bytes\n", size);
  // The limit is 60 * 1,024 = 61,440 bytes, and a player of exactly that size fails.
  EXPECT_LT(size, 60u * 1024u);
}

TEST_F(ToolCommand, InfoOnABareGifGivesItsSummary) {
  const fs::path gif = put("anim.gif", animationGif);
  // A GIF that the player shows differently is still a success. The report's numbers follow from
  // its frames: 8 * 6 + 4 * 2 = 56 bytes of pixels, 48 for the canvas, and twice 10 ms for a loop.
  EXPECT_EQ(runInfo(gif, console), exitSuccess);
  EXPECT_EQ(out.str(), gif.string() + ": a GIF\n" + animationGifReport);
}

// One file for info with the exit code and the whole error text expected. An empty `err` demands
// that there is no warning.
struct InfoCase {
  const char* name;
  Bytes file;
  int exitCode;
  std::string err;
};

void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.name; }

// Has no members of its own; the separate name lets these cases have their own instantiation
// beside PackRefusal.
class InfoVerdict : public ToolCommand, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(InfoVerdict, SaysWhetherThePlayerWouldShowAWindow) {
  // The file's name has no extension, so info must judge by content whether it is a player or a
  // bare GIF.
  EXPECT_EQ(runInfo(put("file", GetParam().file), console), GetParam().exitCode);
  EXPECT_EQ(err.str(), GetParam().err);
}

// The code is exitRefused where the player would quit at once, and exitSuccess with a warning
// where it still opens its window, even if both sounds are unusable. The text is compared whole,
// so the order of warnings counts: MIDI before WAV, whatever their order in the file. The canvas
// of 66000 is the image's left edge of 65000 plus its width of 1000.
INSTANTIATE_TEST_SUITE_P(
    Files, InfoVerdict,
    ::testing::Values(
        InfoCase{// The GIF loops, as the player does: nothing to warn about.
                 "PlayerWithAGif", fakeStub + payloadRecord("GIF_BEGINS_HERE", animationGif),
                 exitSuccess, ""},
        InfoCase{"StubWithoutRecords", fakeStub, exitRefused,
                 "error: no GIF record: the player would quit at once\n"},
        InfoCase{"PlayerWhoseGifHasNoColourTable",
                 fakeStub + payloadRecord("GIF_BEGINS_HERE",
                                          gifHeader(4, 2, 0) + image(0, 0, 4, 2) + trailer),
                 exitRefused,
                 "error: the GIF has no global colour table: the player would quit at once\n"},
        InfoCase{"BareGifWithoutColourTable", gifHeader(4, 2, 0) + image(0, 0, 4, 2) + trailer,
                 exitRefused,
                 "error: the GIF has no global colour table: the player would quit at once\n"},
        // The window opens and stays empty.
        InfoCase{"GifWithoutFrames", gifHeader(4, 2) + trailer, exitSuccess,
                 "warning: the GIF has no frames: the window would stay empty\n"},
        // The player shows its screen; pack's rewrite could not write the
        // canvas a browser shows.
        InfoCase{"GifWhoseCanvasNoGifCanHold",
                 gifHeader(32, 32) + graphicControl(10) + image(65000, 0, 1000, 1) + trailer,
                 exitSuccess,
                 "warning: pack refuses to rewrite it: a browser widens the GIF's canvas to "
                 "66000x32 to show its first image whole, more than the 65535 pixels a side that "
                 "a GIF can hold\n"},
        InfoCase{"RecordLongerThanTheFile",
                 fakeStub + payloadRecord("GIF_BEGINS_HERE", 255, animationGif), exitRefused,
                 "error: the GIF record claims 255 bytes, more than the file holds: the player "
                 "would quit at once\n"},
        InfoCase{"SoundRecordsThePlayerCannotPlay",
                 fakeStub + payloadRecord("WAVE_BEGINS_HERE", bytesOf("not a wave")) +
                     payloadRecord("MIDI_BEGINS_HERE", bytesOf("not a tune")) +
                     payloadRecord("GIF_BEGINS_HERE", gifHeader(4, 2) + graphicControl(10) +
                                                          image(0, 0, 4, 2) + trailer),
                 exitSuccess,
                 "warning: not a MIDI tune: it does not start with \"MThd\"; the player plays "
                 "nothing for it\n"
                 "warning: not a WAV sound: it does not start with a RIFF/WAVE header; the player "
                 "plays nothing for it\n"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ToolCommand, ExtractSaysWhichRecordsAreAbsent) {
  // Built from stub and record directly, without pack, so the test depends on the record format
  // alone.
  const fs::path player = put("p.exe", fakeStub + payloadRecord("GIF_BEGINS_HERE", animationGif));
  ASSERT_EQ(runExtract(player, dir.path() / "x", console), exitSuccess) << err.str();
  const std::string x = (dir.path() / "x").string();
  EXPECT_EQ(out.str(), "GIF: wrote " + x + "/animation.gif (" +
                           std::to_string(animationGif.size()) +
                           " bytes)\nWAV: absent (no WAV record)\nMIDI: absent (no MIDI record)\n");
  EXPECT_EQ(readAll(dir.path() / "x" / "animation.gif"), animationGif);
  // An absent record must not leave an empty file behind.
  EXPECT_FALSE(fs::exists(dir.path() / "x" / "sound.wav"));
}

// What extract leaves in the folder never contradicts what it says.
TEST_F(ToolCommand, ExtractReplacesOrRemovesFilesAlreadyThereOnlyWhenForced) {
  const fs::path player = put("p.exe", fakeStub + payloadRecord("GIF_BEGINS_HERE", animationGif));
  // In the first case the old file is in the way of one to be written; in the second no record
  // would replace it, and it would pass for the player's tune.
  const struct {
    const char* name;
    const char* file;
    std::string refusal;     // $DIR stands for the folder
    std::string forcedMidi;  // the MIDI line when forced
  } cases[] = {
      {"OldGif", "animation.gif",
       "refusing to overwrite $DIR/animation.gif (--force overwrites it)",
       "MIDI: absent (no MIDI record)"},
      {"StaleTune", "tune.mid",
       "$DIR/tune.mid is there, but the player finds no MIDI (--force removes it)",
       "MIDI: absent (no MIDI record); removed $DIR/tune.mid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir.path() / c.name;
    // Fills in the folder of this case, which exists only inside the loop. Text without the mark
    // comes back as it was.
    const auto inFolder = [&folder](std::string text) {
      if (const auto at = text.find("$DIR"); at != std::string::npos)
        text.replace(at, 4, folder.string());
      return text;
    };
    // Must come before put(), which writes into this folder.
    fs::create_directory(folder);
    const Bytes old = bytesOf("from before");
    put(std::string(c.name) + "/" + c.file, old);
    out.str("");
    err.str("");
    EXPECT_EQ(runExtract(player, folder, console), exitRefused);
    EXPECT_EQ(err.str(), "error: " + inFolder(c.refusal) + "\n");
    EXPECT_EQ(out.str(), "");
    // The default-made second iterator marks the end of the directory. The old file must be alone:
    // in the case of the stale tune the GIF could have been written, but a refusal has to come
    // before the first file.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder), {}),
              std::vector<fs::path>{folder / c.file});
    EXPECT_EQ(readAll(folder / c.file), old);

    ASSERT_EQ(runExtract(player, folder, console, true), exitSuccess) << err.str();
    // The refused run printed nothing to out, so this is the output of the forced run alone.
    EXPECT_EQ(out.str(), "GIF: wrote " + (folder / "animation.gif").string() + " (" +
                             std::to_string(animationGif.size()) +
                             " bytes)\nWAV: absent (no WAV record)\n" + inFolder(c.forcedMidi) +
                             "\n");
    EXPECT_EQ(readAll(folder / "animation.gif"), animationGif);
    // Holds for both cases: the tune was either not there or removed by force, and the player has
    // none to extract.
    EXPECT_FALSE(fs::exists(folder / "tune.mid"));
  }
}

TEST_F(ToolCommand, ExtractFromAFileWithoutRecordsFails) {
  // The fake stub is a valid program without records. Extract calls this an error instead of
  // reporting three absent records with success.
  EXPECT_EQ(runExtract(put("p.exe", fakeStub), dir.path(), console), exitRefused);
  EXPECT_EQ(err.str(), "error: " + (dir.path() / "p.exe").string() +
                           " holds no record that the player would find\n");
}

TEST_F(ToolCommand, ExtractRefusesToOverwriteItsInput) {
  // The player bears the name that extract gives to the GIF and lies in the target folder, so
  // output and input are the same file.
  const fs::path player =
      put("animation.gif", fakeStub + payloadRecord("GIF_BEGINS_HERE", animationGif));
  const Bytes before = readAll(player);
  EXPECT_EQ(runExtract(player, dir.path(), console), exitRefused);
  // The message names the input and does not offer --force, unlike the one for other files that
  // are in the way.
  EXPECT_EQ(err.str(), "error: refusing to overwrite the input " + player.string() + "\n");
  EXPECT_EQ(readAll(player), before);
}

}  // namespace
}  // namespace tamrivo::tool
