// Animated WebP and APNG through the tamrivo tool of each Windows build,
// whose libwebp is built from Debian's source for MinGW: the same player as
// the native tool's, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/wine_session.h"
#include "support/temp_dir.h"

namespace tamrivo::e2e {
namespace {

namespace fs = std::filesystem;

class WindowsToolAnimation : public OnWindows<> {};

TEST_P(WindowsToolAnimation, MakesTheNativeToolsPlayerOfAWebpAndAnApng) {
  if (const std::string why = whyCannotRun(windows(), windows().tool); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (runIn(".", "command -v img2webp && command -v convert && command -v ffmpeg") != 0) {
    GTEST_SKIP() << "needs img2webp, ImageMagick and ffmpeg";
  }
  const testing::TempDir dir;
  // Few colours, so that the palette is exact and no rounding of the
  // quantiser's arithmetic can differ between the builds.
  ASSERT_EQ(runIn(dir.path(),
                  "for n in 1 2 3 4; do convert -size 40x24 xc:none +antialias -fill '#c02060' "
                  "-draw \"circle $((n*8)),12 $((n*8)),$((4+n))\" PNG32:f$n.png; done && "
                  "img2webp -loop 0 -lossless -d 60 f1.png f2.png f3.png f4.png -o a.webp && "
                  "ffmpeg -v error -framerate 5 -i f%d.png -pix_fmt rgba -f apng a.png"),
            0);
  for (const char* input : {"a.webp", "a.png"}) {
    SCOPED_TRACE(input);
    const std::string options = std::string(input) + " --background '#102030' -o ";
    ASSERT_EQ(runIn(dir.path(), std::string("'") + TAMRIVO_TOOL + "' pack " + options +
                                    "native.exe > /dev/null"),
              0);
    ASSERT_EQ(runUnderWine(windows(), dir.path(), windows().tool,
                           "pack " + options + "windows.exe > /dev/null"),
              0);
    const std::vector<unsigned char> native = testing::readAll(dir.path() / "native.exe");
    ASSERT_FALSE(native.empty());
    EXPECT_TRUE(testing::readAll(dir.path() / "windows.exe") == native);
    EXPECT_EQ(runUnderWine(windows(), dir.path(), windows().tool, std::string("info ") + input), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsToolAnimation, eachWindowsBuild(), RowName());

}  // namespace
}  // namespace tamrivo::e2e
