// A player that `tamrivo pack` made from a GIF with transparency, a local
// colour table and disposal, played under Wine: the screen must show what a
// browser shows, and ImageMagick, which shares no code with the tool, says
// what that is.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "e2e/player_files.h"
#include "e2e/wine_session.h"
#include "support/temp_dir.h"

namespace tamrivo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char playerTitle[] = "Quenlor Animation Player";
constexpr auto startLimit = 60s;
// A whole loop of the animation and more: a frame missed comes round again.
constexpr auto frameLimit = 20s;
constexpr auto exitLimit = 30s;

constexpr int width = 160;
constexpr int height = 96;

constexpr Rgb darkGreen{0, 128, 0};
constexpr Rgb red{255, 0, 0};
constexpr Rgb blue{0, 0, 255};
constexpr Rgb green{0, 255, 0};
constexpr Rgb black{0, 0, 0};
constexpr Rgb yellow{255, 255, 0};
constexpr Rgb magenta{255, 0, 255};
// Not white, so that a rewrite that ignores --background shows.
constexpr Rgb background{64, 224, 208};
constexpr char backgroundOption[] = "#40e0d0";

// The screen's background index points at dark green, which browsers ignore.
const std::vector<Rgb> globalColours = {darkGreen, red, blue, green};
// The first entry is frame 2's transparent index: black if shown opaque.
const std::vector<Rgb> localColours = {black, yellow, magenta, blue};

constexpr int disposeNone = 1;
constexpr int disposeToBackground = 2;
constexpr int disposeToPrevious = 3;

struct Frame {
  int left, top, w, h;
  int delay;        // hundredths of a second
  int disposal;     // 0 to 3
  int transparent;  // index, or -1
  bool local;       // localColours instead of the global table
  std::vector<GifPixelType> indices;
};

Frame filled(int left, int top, int w, int h, int delay, int disposal, int transparent, bool local,
             GifPixelType index) {
  std::vector<GifPixelType> indices(static_cast<std::size_t>(w * h), index);
  return Frame{left, top, w, h, delay, disposal, transparent, local, std::move(indices)};
}

void paint(Frame& frame, int x0, int y0, int x1, int y1, GifPixelType index) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) frame.indices[static_cast<std::size_t>(y * frame.w + x)] = index;
  }
}

// Frame 1: red with a transparent block at the bottom left, over the empty
// canvas. Frame 2: a local-table image at (16, 8), its left half transparent
// over the red, its right half yellow; then cleared. Frame 3: green at the
// bottom right, then the canvas restored. Frame 4: blue at the top right.
std::vector<Frame> frames() {
  Frame first = filled(0, 0, width, height, 300, disposeNone, 0, false, 1);
  paint(first, 0, 72, 24, height, 0);
  Frame second = filled(16, 8, 64, 40, 300, disposeToBackground, 0, true, 1);
  paint(second, 0, 0, 32, 40, 0);
  return {first, second, filled(120, 64, 40, 32, 300, disposeToPrevious, -1, false, 3),
          filled(136, 0, 24, 16, 300, disposeNone, -1, false, 2)};
}

struct Point {
  const char* name;
  int x, y;
};
constexpr Point inFrame2Opaque{"frame 2's yellow half", 64, 28};
constexpr Point inFrame2Transparent{"frame 2's transparent half", 30, 28};
constexpr Point nearFrame2{"just outside frame 2", 8, 4};
constexpr Point inFrame1Transparent{"frame 1's transparent block", 10, 84};
constexpr Point inFrame3{"frame 3", 140, 80};
constexpr Point inFrame4{"frame 4", 148, 8};
constexpr Point elsewhere{"outside every small image", 100, 30};

struct Expected {
  Point point;
  Rgb colour;
};

// What a browser shows on each frame. The first point's colour is unique to
// its frame: seeing it on the screen says that frame is up.
const std::vector<std::vector<Expected>> browserFrames = {
    {{inFrame2Opaque, red},
     {inFrame1Transparent, background},
     {inFrame2Transparent, red},
     {elsewhere, red}},
    {{inFrame2Opaque, yellow},
     {inFrame2Transparent, red},
     {inFrame1Transparent, background},
     {nearFrame2, red}},
    {{inFrame3, green},
     {inFrame2Opaque, background},
     {inFrame2Transparent, background},
     {nearFrame2, red},
     {elsewhere, red}},
    {{inFrame4, blue}, {inFrame3, red}, {inFrame2Opaque, background}, {elsewhere, red}},
};

int writeToBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

ColorMapObject* colourMap(const std::vector<Rgb>& colours) {
  std::vector<GifColorType> entries;
  for (const Rgb& c : colours) entries.push_back(GifColorType{c.red, c.green, c.blue});
  return GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
}

void check(int result, const char* step) {
  if (result != GIF_OK) throw std::runtime_error(std::string("giflib failed at ") + step);
}

// Written by giflib, which the tool does not use; loops forever.
Bytes encode(const std::vector<Frame>& images) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writeToBytes, &error);
  if (gif == nullptr) throw std::runtime_error("giflib cannot open an encoder");
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = colourMap(globalColours);
  const int described = EGifPutScreenDesc(gif, width, height, 8, 0, global);
  GifFreeMapObject(global);
  check(described, "screen descriptor");
  const GifByteType loopForever[3] = {1, 0, 0};
  check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop leader");
  check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "loop name");
  check(EGifPutExtensionBlock(gif, 3, loopForever), "loop count");
  check(EGifPutExtensionTrailer(gif), "loop trailer");
  for (const Frame& f : images) {
    const GifByteType control[4] = {
        static_cast<GifByteType>(f.disposal << 2 | (f.transparent >= 0 ? 1 : 0)),
        static_cast<GifByteType>(f.delay & 0xFF), static_cast<GifByteType>(f.delay >> 8),
        static_cast<GifByteType>(f.transparent >= 0 ? f.transparent : 0)};
    check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), "graphic control");
    ColorMapObject* local = f.local ? colourMap(localColours) : nullptr;
    const int placed = EGifPutImageDesc(gif, f.left, f.top, f.w, f.h, false, local);
    GifFreeMapObject(local);
    check(placed, "image descriptor");
    std::vector<GifPixelType> row;
    for (int y = 0; y < f.h; ++y) {
      const auto first = f.indices.begin() + static_cast<std::ptrdiff_t>(y) * f.w;
      row.assign(first, first + f.w);
      check(EGifPutLine(gif, row.data(), f.w), "image row");
    }
  }
  check(EGifCloseFile(gif, &error), "trailer");
  return out;
}

struct Output {
  int status;
  std::string text;
};

// stdout and stderr together, and the exit status.
Output runCommand(const std::string& command) {
  Output result{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
    result.text.append(chunk, got);
  }
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

Rgb at(const Bytes& rgb, int frame, const Point& p) {
  const std::size_t i = (static_cast<std::size_t>(frame) * width * height +
                         static_cast<std::size_t>(p.y) * width + static_cast<std::size_t>(p.x)) *
                        3;
  return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
}

using RewriteEndToEnd = OnWindows<>;

TEST_P(RewriteEndToEnd, PackedPlayerShowsTransparencyLocalColoursAndDisposalAsABrowserDoes) {
  if (const std::string why = whyCannotRun(windows(), windows().player); !why.empty()) {
    GTEST_SKIP() << why;
  }
  testing::TempDir dir;
  const fs::path gif = dir.write("animation.gif", encode(frames()));

  // The table must agree with ImageMagick's frames before the screen is
  // judged by it.
  const fs::path oracle = dir.path() / "browser.rgb";
  const Output composed = runCommand(
      "convert " + quoted(gif.string()) + " -coalesce -background " + quoted(backgroundOption) +
      " -alpha remove -alpha off -depth 8 rgb:" + quoted(oracle.string()));
  ASSERT_EQ(composed.status, 0) << composed.text;
  const Bytes rgb = testing::readAll(oracle);
  ASSERT_EQ(rgb.size(), browserFrames.size() * width * height * 3) << "four frames";
  for (std::size_t frame = 0; frame < browserFrames.size(); ++frame) {
    const auto& points = browserFrames[frame];
    for (const Expected& e : points) {
      EXPECT_EQ(at(rgb, static_cast<int>(frame), e.point), e.colour)
          << "ImageMagick, frame " << frame + 1 << ", " << e.point.name;
    }
    for (std::size_t other = 0; other < browserFrames.size(); ++other) {
      if (other == frame) continue;
      EXPECT_NE(at(rgb, static_cast<int>(other), points.front().point), points.front().colour)
          << "the colour that marks frame " << frame + 1 << " also shows on frame " << other + 1;
    }
  }
  ASSERT_FALSE(HasFailure()) << "the expected colours are not the browser's";

  const fs::path player = dir.path() / "player.exe";
  const Output packed = runCommand(
      quoted(TAMRIVO_TOOL) + " pack " + quoted(gif.string()) + " -o " + quoted(player.string()) +
      " --stub " + quoted(windows().player.string()) + " --background " + quoted(backgroundOption));
  ASSERT_EQ(packed.status, 0) << packed.text;
  ASSERT_NE(packed.text.find("GIF: rewritten for the player: "), std::string::npos) << packed.text;

  PlayerRun run(windows(), player);
  const std::string window = run.waitForWindow(playerTitle, startLimit);
  ASSERT_FALSE(window.empty()) << "no window titled " << playerTitle
                               << "; visible: " << run.visibleWindowNames();
  const Geometry g = run.geometry(window);
  EXPECT_EQ(g.width, width) << "the client area fits the picture";
  // The client area is at the bottom of the window's X window, under the menu bar.
  const int left = g.x;
  const int top = g.y + g.height - height;

  for (std::size_t frame = 0; frame < browserFrames.size(); ++frame) {
    const auto& points = browserFrames[frame];
    const Expected& marker = points.front();
    ASSERT_TRUE(
        run.waitForPixel(left + marker.point.x, top + marker.point.y, marker.colour, frameLimit))
        << "frame " << frame + 1 << " never showed " << marker.colour << " at " << marker.point.name
        << "; it shows " << run.pixel(left + marker.point.x, top + marker.point.y);
    for (std::size_t i = 1; i < points.size(); ++i) {
      EXPECT_EQ(run.pixel(left + points[i].point.x, top + points[i].point.y), points[i].colour)
          << "frame " << frame + 1 << ", " << points[i].point.name;
    }
  }

  run.typeKeys(window, "alt+F4");
  EXPECT_EQ(run.waitForExit(exitLimit), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, RewriteEndToEnd, eachWindowsBuild(), RowName());

}  // namespace
}  // namespace tamrivo::e2e
