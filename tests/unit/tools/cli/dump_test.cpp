/*
 * Checks the dump command by what a caller can see of it: exit code, standard output, standard
 * error and the PGM pictures it writes. dump() runs the command inside the test process with
 * string streams for its console, while the last test starts the built tool through the shell.
 * threeFrames() is the shared sample and threeFramesSummary is the text expected for it, so the
 * two must change together. Each test makes its own temporary directory for inputs and pictures.
 * The code needs POSIX for fork, resource limits and wait statuses.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/decoded_frames.h"
#include "support/gif_testing.h"
#include "support/giflib_gifs.h"
#include "support/temp_dir.h"
#include "tools/cli/dump_command.h"

namespace tamrivo {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::le32;
using testing::operator+;

// Screen 4 × 3, 4 colours: an interlaced 3 × 2 frame with delay 7, a 2 × 2
// frame at (1, 0), and a 1 × 1 frame whose stream ends after its descriptor.
Bytes threeFrames() {
  testing::GifImage first;
  first.width = 3;
  first.height = 2;
  first.interlaced = true;
  first.delay = 7;
  first.pixels = {0, 1, 2, 3, 0, 1};
  testing::GifImage second;
  second.left = 1;
  second.width = 2;
  second.height = 2;
  second.pixels = {3, 3, 2, 2};
  Bytes gif = testing::encodeWithGiflib({4, 3, 4, false, {first, second}});
  // The trailer has to go before the next descriptor is appended, since a reader would stop at it
  // and never see the third frame.
  gif.pop_back();  // the trailer
  return gif + Bytes{
                   0x2C,        // image separator
                   0x00, 0x00,  // left 0
                   0x00, 0x00,  // top 0
                   0x01, 0x00,  // width 1
                   0x01, 0x00,  // height 1
                   0x00,        // packed fields; the stream ends here
               };
}

// Numbers after "frame" are index, left, top, width, height, interlaced flag and delay. The second
// frame, at (1, 0) and 2 × 2 with neither flag nor delay set, thus gives "1 1 0 2 2 0 0".
const std::string threeFramesSummary =
    "screen 4 3\n"
    "colors 4\n"
    "frames 3\n"
    "frame 0 0 0 3 2 1 7\n"
    "frame 1 1 0 2 2 0 0\n"
    "frame 2 0 0 1 1 0 0\n";

struct DumpRun {
  int exitCode;
  std::string out;
  std::string err;
};

DumpRun dump(const std::string& file, const std::string& framesDir = "") {
  std::ostringstream out;
  std::ostringstream err;
  const int exitCode = tool::runDump({file, framesDir}, tool::Console{out, err});
  return {exitCode, out.str(), err.str()};
}

TEST(Dump, PrintsTheScreenColoursAndEveryFrameOfABareGif) {
  testing::TempDir dir;
  const DumpRun run = dump(dir.write("three.gif", threeFrames()));
  EXPECT_EQ(run.exitCode, 0);
  // Broken image data is only a warning: the exit code stays 0 and the summary still lists the
  // frame. The warning counts frames from one, so its frame 3 is "frame 2" here.
  EXPECT_EQ(run.out, threeFramesSummary);
  // The third frame is cut off after its descriptor, the trailer with it.
  EXPECT_EQ(run.err,
            "warning: the GIF ends without its trailer; the image data of frame 3 is broken: it "
            "ends before the frame's last line\n");
}

TEST(Dump, ReadsTheGifRecordOfAPlayerFile) {
  testing::TempDir dir;
  const Bytes gif = threeFrames();
  // The first marker text has no leading asterisk or colon and must not be taken for a record. The
  // WAVE record, with a length of 2, has to be passed over, and the GIF's own length keeps the
  // trailing bytes out of it.
  const Bytes player = bytesOf("MZ\x90 stub with ---GIF_BEGINS_HERE") + Bytes{0} +
                       bytesOf("*WAVE_BEGINS_HERE:") + le32(2) + bytesOf("RI") +
                       bytesOf("*GIF_BEGINS_HERE:") + le32(static_cast<std::uint32_t>(gif.size())) +
                       gif + bytesOf("trailing bytes");
  const DumpRun run = dump(dir.write("player.exe", player));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, threeFramesSummary);
}

TEST(Dump, WritesAPictureOfEveryFrameWithPixelsTopLineFirst) {
  testing::TempDir dir;
  const auto frames = dir.path() / "frames";
  const DumpRun run = dump(dir.write("three.gif", threeFrames()), frames.string());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // commas inside the braces.
  EXPECT_EQ(testing::readAll(frames / "frame-0000.pgm"),
            (bytesOf("P5\n3 2\n255\n") + Bytes{0, 1, 2, 3, 0, 1}));
  EXPECT_EQ(testing::readAll(frames / "frame-0001.pgm"),
            (bytesOf("P5\n2 2\n255\n") + Bytes{3, 3, 2, 2}));
  EXPECT_FALSE(std::filesystem::exists(frames / "frame-0002.pgm")) << "frame 2 has no pixels";
}

// The pictures are written line by line as the lines are decoded, not from
// frames held whole; they must still be the frames as a whole decode gives
// them: interlaced lines at their places, and the lines of an image whose
// data ends early left at zero. giflib vouches for the whole decode.
TEST(Dump, PicturesAreTheFramesAsAWholeDecodeGivesThem) {
  testing::GifImage interlaced;
  interlaced.width = 7;
  interlaced.height = 13;  // every one of the four passes has lines
  interlaced.interlaced = true;
  interlaced.pixels = testing::noisePixels(7, 13, 16, 1);
  testing::GifImage plain;
  plain.left = 1;
  plain.width = 5;
  plain.height = 9;
  plain.pixels = testing::noisePixels(5, 9, 16, 2);
  const Bytes whole = testing::encodeWithGiflib({8, 13, 16, false, {interlaced, plain}});
  // The cut files below are compared with parsedFrames() alone, so this check is what ties that
  // decoder to giflib.
  ASSERT_EQ(testing::parsedFrames(whole), testing::giflibFrames(whole));
  // Cutting bytes off the end damages the last image, so the interlaced one is placed last here.
  const Bytes plainFirst = testing::encodeWithGiflib({8, 13, 16, false, {plain, interlaced}});
  const auto cut = [](const Bytes& gif, std::size_t dropped) {
    return Bytes(gif.begin(), gif.end() - static_cast<std::ptrdiff_t>(dropped));
  };
  const struct {
    const char* what;
    Bytes gif;
  } cases[] = {
      {"whole", whole},
      {"interlaced image cut short", cut(plainFirst, 30)},
      {"plain image cut short", cut(whole, 20)},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    const auto frames = dir.path() / c.what;
    const DumpRun run = dump(dir.write("animation.gif", c.gif), frames.string());
    ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
    const std::vector<testing::DecodedFrame> expected = testing::parsedFrames(c.gif);
    // A cut must damage the last image's data without losing the frame itself.
    ASSERT_EQ(expected.size(), 2u) << c.what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const testing::DecodedFrame& frame = expected[i];
      const Bytes header = bytesOf("P5\n" + std::to_string(frame.width) + ' ' +
                                   std::to_string(frame.height) + "\n255\n");
      EXPECT_EQ(testing::readAll(frames / ("frame-000" + std::to_string(i) + ".pgm")),
                header + frame.pixels)
          << c.what << ", frame " << i;
    }
  }
}

TEST(Dump, FilesThatCannotBeReadGiveOneLineAndExitCodeOne) {
  testing::TempDir dir;
  const Bytes gif = threeFrames();
  // The device would hang a reader that waits for the end of the file. The last record announces
  // 1000 bytes but only 6 follow.
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"missing file", (dir.path() / "missing.gif").string()},
      {"device that never ends", "/dev/zero"},
      {"folder", dir.path().string()},
      {"no GIF record", dir.write("plain.exe", bytesOf("MZ nothing here"))},
      {"record cut short",
       dir.write("short.exe", bytesOf("*GIF_BEGINS_HERE:") + le32(1000) + bytesOf("GIF89a"))},
  };
  for (const auto& c : cases) {
    const DumpRun run = dump(c.path);
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    const std::string start = "error: cannot read " + c.path + ": ";
    EXPECT_EQ(run.err.substr(0, start.size()), start) << c.what;
    // The first line break must also be the last character. With empty output both sides would be
    // npos and match, which the prefix check above rules out.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.what << ": one line";
  }
}

TEST(Dump, FramesThatCannotBeWrittenGiveExitCodeOne) {
  testing::TempDir dir;
  // A regular file in the folder's place makes writing fail even for a privileged user, which
  // removed permissions would not.
  const std::string notAFolder = dir.write("file", {1});
  const DumpRun run = dump(dir.write("three.gif", threeFrames()), notAFolder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("error: cannot write " + notAFolder + "/frame-0000.pgm: "),
            std::string::npos)
      << run.err;
}

// As on a full disk: the file size limit lets the first picture's header
// through, then refuses the rest.
TEST(Dump, APictureThatCannotBeWrittenWholeIsNotLeftCutShort) {
  testing::TempDir dir;
  const std::string gif = dir.write("three.gif", threeFrames());
  const auto frames = dir.path() / "frames";
  const pid_t child = fork();
  if (child == 0) {
    // By default this signal would kill the child at the limit. Ignored, it lets the write fail
    // with an error that the command can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The header "P5\n3 2\n255\n" takes 11 bytes, so 12 admits it and one of the six pixels.
    const rlimit limit{12, 12};
    // The limit is set in the child so that it does not bind the test process. _exit skips
    // destructors, so the child's copy of dir does not clean up the directory the parent still
    // inspects. 99 tells a failed setrlimit from a result of the command.
    _exit(setrlimit(RLIMIT_FSIZE, &limit) == 0 ? dump(gif, frames.string()).exitCode : 99);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The folder must exist and hold neither a partial picture nor a leftover temporary file;
  // is_empty throws if the path is missing.
  EXPECT_TRUE(std::filesystem::is_empty(frames));
}

// The built tool, for what only the command line decides: usage and exit codes.
TEST(DumpCommandLine, ExitCodesForUsageReadAndParse) {
  testing::TempDir dir;
  const std::string gif = dir.write("three.gif", threeFrames());
  const struct {
    std::string arguments;
    int exitCode;
  } cases[] = {
      {"dump '" + gif + "'", 0},
      {"dump '" + gif + "' --frames '" + (dir.path() / "frames").string() + "'", 0},
      {"dump '" + (dir.path() / "missing.gif").string() + "'", 2},
      {"", 2},
      {"dump", 2},
      {"dump '" + gif + "' extra", 2},
      {"dump '" + gif + "' --frames", 2},
      {"frobnicate", 2},
  };
  const auto out = dir.path() / "out.txt";
  for (const auto& c : cases) {
    // Single quotes keep the shell from splitting or expanding the paths, which holds as long as
    // they contain no single quote themselves.
    const std::string command = std::string("'") + TAMRIVO_TOOL + "' " + c.arguments + " >'" +
                                out.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.arguments;
  }
  // Each run in the loop overwrote out.txt, so the tool runs once more on the valid GIF before its
  // output is compared.
  const std::string dumpGif =
      std::string("'") + TAMRIVO_TOOL + "' dump '" + gif + "' >'" + out.string() + "'";
  ASSERT_EQ(std::system(dumpGif.c_str()), 0);
  EXPECT_EQ(testing::readAll(out), bytesOf(threeFramesSummary));
}

}  // namespace
}  // namespace tamrivo
