// The demo player as the main job makes it, `tamrivo demo` with each
// Windows build's stub, played under Wine: its window, its animation, its
// ending.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/wine_session.h"
#include "support/temp_dir.h"

namespace tamrivo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char playerTitle[] = "Quenlor Animation Player";
constexpr int demoHeight = 120;

// Colours and places of the demo scene (tools/demo/demo_content.cpp).
constexpr Rgb sun{255, 214, 64};
constexpr Rgb ball{220, 40, 60};
constexpr Rgb lowSky{120, 175, 235};
constexpr int sunX = 128, sunY = 26;
// On the ball's path: the ball passes, the sky shows between.
constexpr int pathX = 80, pathY = 60;

using DemoEndToEnd = OnWindows<>;

TEST_P(DemoEndToEnd, TheToolsDemoPlayerAnimatesInItsWindowAndEndsWithExitCodeZero) {
  if (const std::string why = whyCannotRun(windows(), windows().player); !why.empty()) {
    GTEST_SKIP() << why;
  }
  testing::TempDir dir;
  const fs::path player = dir.path() / "demo.exe";
  const std::string command = std::string("'") + TAMRIVO_TOOL + "' demo -o '" + player.string() +
                              "' --stub '" + windows().player.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  PlayerRun run(windows(), player);
  const std::string window = run.waitForWindow(playerTitle, 60s);
  ASSERT_FALSE(window.empty()) << "no window titled " << playerTitle
                               << "; visible: " << run.visibleWindowNames();
  const Geometry g = run.geometry(window);
  const int left = g.x;
  const int top = g.y + g.height - demoHeight;  // the client area is at the bottom

  EXPECT_TRUE(run.waitForPixel(left + sunX, top + sunY, sun, 10s));
  EXPECT_TRUE(run.waitForPixel(left + pathX, top + pathY, ball, 10s)) << "the ball comes by";
  EXPECT_TRUE(run.waitForPixel(left + pathX, top + pathY, lowSky, 10s)) << "and goes on";

  run.typeKeys(window, "alt+F4");
  EXPECT_EQ(run.waitForExit(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, DemoEndToEnd, eachWindowsBuild(), RowName());

}  // namespace
}  // namespace tamrivo::e2e
