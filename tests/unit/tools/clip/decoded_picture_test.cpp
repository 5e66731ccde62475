// Decoded pictures made ready for the rewrite, against ffmpeg's own handling
// of the same frame: its YUV to RGBA conversion for each layout a decoder
// gives, its turns, its area scaling.
#include "tools/clip/decoded_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/picture_oracles.h"
#include "support/temp_dir.h"

namespace tamrivo::tool {
namespace {

namespace fs = std::filesystem;
using namespace tamrivo::testing;

#define SKIP_WITHOUT_FFMPEG()                                                       \
  if (!haveCommand("ffmpeg")) {                                                     \
    GTEST_SKIP() << "ffmpeg is not installed: the set-up installs Debian's ffmpeg"; \
  }

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One raw frame that ffmpeg writes in `pixelFormat` from `input`'s options.
std::vector<std::uint8_t> ffmpegFrame(const TempDir& dir, const std::string& input,
                                      const std::string& filters, const std::string& pixelFormat) {
  const fs::path out = dir.path() / ("frame." + pixelFormat);
  const std::string command = "ffmpeg -v error -nostdin -y " + input + " -frames:v 1 " +
                              (filters.empty() ? "" : "-vf " + filters + " ") + "-pix_fmt " +
                              pixelFormat + " -f rawvideo '" + out.string() + "'";
  EXPECT_EQ(runQuietly(command), 0) << command;
  return bytesOf(out);
}

// testsrc2 has hard colour edges, gradients and moving parts: a swapped
// chroma plane, a wrong stride or a wrong weight shows everywhere.
std::string testPicture(PictureSize size) {
  return "-f lavfi -i testsrc2=size=" + std::to_string(size.width) + "x" +
         std::to_string(size.height);
}

std::string rawInput(const fs::path& file, const std::string& pixelFormat, PictureSize size) {
  return "-f rawvideo -pix_fmt " + pixelFormat + " -s " + std::to_string(size.width) + "x" +
         std::to_string(size.height) + " -i '" + file.string() + "'";
}

RgbPicture rgbOf(std::span<const std::uint8_t> rgba) {
  RgbPicture picture(rgba.size() / 4);
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const std::uint8_t* p = rgba.data() + i * 4;
    picture[i] = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
  return picture;
}

struct LayoutCase {
  const char* name;
  YuvLayout layout;
  const char* pixelFormat;  // ffmpeg's name of the layout
  PictureSize size;
  int stride;
  // How ffmpeg reads the frame as it shows a clip: it decodes H.264 and VP9
  // as I420 and holds each chroma sample over its 2x2 pixels; its NV12
  // conversion goes through its scaler, which smooths chroma instead, so
  // NV12 is repacked as I420 (the same samples) first.
  const char* asShown;
};

class YuvLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(YuvLayouts, ReadAsFfmpegReadsTheSameFrame) {
  SKIP_WITHOUT_FFMPEG();
  const LayoutCase& c = GetParam();
  TempDir dir;
  const std::vector<std::uint8_t> yuv = ffmpegFrame(dir, testPicture(c.size), "", c.pixelFormat);
  const YuvPicture picture{c.layout, c.size, c.stride, c.size.height, yuv};
  ASSERT_EQ(yuv.size(), yuvBytes(picture));
  const fs::path stored = dir.path() / "stored.yuv";
  std::ofstream(stored, std::ios::binary)
      .write(reinterpret_cast<const char*>(yuv.data()), static_cast<std::streamsize>(yuv.size()));
  const std::vector<std::uint8_t> expected =
      ffmpegFrame(dir, rawInput(stored, c.pixelFormat, c.size), c.asShown, "rgba");

  std::vector<std::uint8_t> rgba(expected.size());
  yuvToRgba(picture, rgba);
  int worst = 0;
  double total = 0;
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    const int difference = std::abs(rgba[i] - expected[i]);
    worst = std::max(worst, difference);
    total += difference;
  }
  // ffmpeg rounds through its own fixed point and smooths chroma across
  // hard edges; a fault in the conversion is tens of levels everywhere.
  EXPECT_LE(total / static_cast<double>(rgba.size()), 1.5);
  EXPECT_GE(psnr(rgbOf(rgba), rgbOf(expected)), 40.0);
  EXPECT_LE(worst, 60);
}

INSTANTIATE_TEST_SUITE_P(
    Decoders, YuvLayouts,
    ::testing::Values(LayoutCase{"Nv12", YuvLayout::nv12, "nv12", {64, 48}, 64, "format=yuv420p"},
                      LayoutCase{"I420", YuvLayout::i420, "yuv420p", {64, 48}, 64, ""},
                      LayoutCase{"Yuy2", YuvLayout::yuy2, "yuyv422", {64, 48}, 128, ""},
                      LayoutCase{
                          "Nv12Wide", YuvLayout::nv12, "nv12", {160, 90}, 160, "format=yuv420p"}),
    [](const auto& row) { return std::string(row.param.name); });

// A decoder that pads its planes (a 1080-line picture stored as 1088):
// the chroma is found after the padded luma rows and each row at its stride.
TEST(YuvLayouts, PaddedPlanesAreReadPastThePadding) {
  const PictureSize size{4, 2};
  const int stride = 8;
  const int lumaRows = 4;
  std::vector<std::uint8_t> yuv(static_cast<std::size_t>(stride * lumaRows + stride * 2), 0);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) yuv[static_cast<std::size_t>(y * stride + x)] = 235;
  }
  // The chroma of the left pair is pure blue's, the right pair's pure red's.
  const std::uint8_t chroma[] = {240, 110, 90, 240};
  std::copy(std::begin(chroma), std::end(chroma), yuv.begin() + stride * lumaRows);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.width * size.height * 4));
  yuvToRgba({YuvLayout::nv12, size, stride, lumaRows, yuv}, rgba);
  EXPECT_GT(rgba[2], rgba[0]);       // the first pixel leans blue
  EXPECT_GT(rgba[8], rgba[10]);      // the third leans red
  EXPECT_EQ(rgba[16 + 2], rgba[2]);  // the second row shares the first's chroma
}

// What a decoder says of its pictures' rows is checked before a sample is
// read: an odd width's last chroma sample needs a row one byte longer than
// the width, which a decoder that gives no stride does not promise.
struct HoldsCase {
  const char* name;
  YuvLayout layout;
  PictureSize size;
  int stride;
  int lumaRows;
  bool holds;
};

class PictureRows : public ::testing::TestWithParam<HoldsCase> {};

TEST_P(PictureRows, HoldEverySampleOfTheSizeOrAreRefused) {
  const HoldsCase& row = GetParam();
  const YuvPicture picture{row.layout, row.size, row.stride, row.lumaRows, {}};
  EXPECT_EQ(yuvPictureHolds(picture), row.holds);
}

INSTANTIATE_TEST_SUITE_P(
    Decoders, PictureRows,
    ::testing::Values(
        HoldsCase{"Nv12EvenWidth", YuvLayout::nv12, {64, 48}, 64, 48, true},
        HoldsCase{"Nv12OddWidthAtItsWidth", YuvLayout::nv12, {65, 48}, 65, 48, false},
        HoldsCase{"Nv12OddWidthRoundedUp", YuvLayout::nv12, {65, 48}, 66, 48, true},
        HoldsCase{"I420OddWidthAtItsWidth", YuvLayout::i420, {65, 48}, 65, 48, false},
        HoldsCase{"I420OddWidthRoundedUp", YuvLayout::i420, {65, 48}, 66, 48, true},
        HoldsCase{"Yuy2AtTwiceTheOddWidth", YuvLayout::yuy2, {65, 48}, 130, 48, false},
        HoldsCase{"Yuy2OddWidthInWholePairs", YuvLayout::yuy2, {65, 48}, 132, 48, true},
        HoldsCase{"FewerRowsThanTheHeight", YuvLayout::nv12, {64, 48}, 64, 47, false},
        HoldsCase{"PaddedRows", YuvLayout::i420, {64, 45}, 64, 48, true},
        HoldsCase{"NoWidth", YuvLayout::nv12, {0, 48}, 64, 48, false}),
    [](const auto& row) { return std::string(row.param.name); });

struct TurnCase {
  const char* name;
  int degrees;
  const char* filters;  // ffmpeg's filters for the same turn
};

class Turns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(Turns, MatchFfmpegsTransposes) {
  SKIP_WITHOUT_FFMPEG();
  TempDir dir;
  const PictureSize size{40, 24};
  const RgbaPicture picture{size, ffmpegFrame(dir, testPicture(size), "", "rgba")};
  const RgbaPicture upright = turned(picture, GetParam().degrees);
  EXPECT_EQ(upright.rgba, ffmpegFrame(dir, testPicture(size), GetParam().filters, "rgba"));
  const bool sideways = GetParam().degrees % 180 != 0;
  EXPECT_EQ(upright.size.width, sideways ? size.height : size.width);
}

INSTANTIATE_TEST_SUITE_P(Quarters, Turns,
                         ::testing::Values(TurnCase{"None", 0, "null"},
                                           TurnCase{"Quarter", 90, "transpose=cclock"},
                                           TurnCase{"Half", 180, "hflip,vflip"},
                                           TurnCase{"ThreeQuarters", 270, "transpose=clock"}),
                         [](const auto& row) { return std::string(row.param.name); });

struct ScaleCase {
  const char* name;
  PictureSize from;
  PictureSize to;
  const char* flags;  // ffmpeg's scaler of the same kind
};

class Scales : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Scales, AreCloseToFfmpegsAreaScaling) {
  SKIP_WITHOUT_FFMPEG();
  const ScaleCase& c = GetParam();
  TempDir dir;
  // In RGBA from the source on, so that both scale the same pixels.
  const RgbaPicture picture{c.from, ffmpegFrame(dir, testPicture(c.from), "format=rgba", "rgba")};
  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(c.to.width * c.to.height * 4));
  scaleInto(picture.size, picture.rgba, c.to, scaled);
  const std::string area = "format=rgba,scale=" + std::to_string(c.to.width) + ":" +
                           std::to_string(c.to.height) + ":flags=" + c.flags;
  const std::vector<std::uint8_t> expected = ffmpegFrame(dir, testPicture(c.from), area, "rgba");
  // Whole-pixel boxes against ffmpeg's weighted ones differ at testsrc2's
  // hard edges where a box does not divide the picture; a misplaced row or
  // column costs far more.
  EXPECT_GE(psnr(rgbOf(scaled), rgbOf(expected)), 25.0);
}

INSTANTIATE_TEST_SUITE_P(Fits, Scales,
                         ::testing::Values(ScaleCase{"Same", {64, 48}, {64, 48}, "area"},
                                           ScaleCase{"Half", {128, 96}, {64, 48}, "area"},
                                           ScaleCase{"Uneven", {160, 90}, {71, 40}, "area"},
                                           ScaleCase{"Enlarged", {32, 24}, {64, 48}, "neighbor"}),
                         [](const auto& row) { return std::string(row.param.name); });

struct AlphaCase {
  const char* name;
  std::vector<std::uint8_t> rgba;  // two pixels side by side
  std::vector<std::uint8_t> scaled;
};

class AlphaScales : public ::testing::TestWithParam<AlphaCase> {};

// A WebP's or APNG's canvas is scaled before it is shown over the
// background: what is transparent must lend no colour to what is beside it.
TEST_P(AlphaScales, WeighColoursByTheirAlpha) {
  const AlphaCase& c = GetParam();
  std::vector<std::uint8_t> scaled(4);
  scaleInto({2, 1}, c.rgba, {1, 1}, scaled);
  EXPECT_EQ(scaled, c.scaled);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, AlphaScales,
    ::testing::Values(
        AlphaCase{"BesideTransparentBlack", {200, 0, 0, 255, 0, 0, 0, 0}, {200, 0, 0, 128}},
        AlphaCase{"HalfAndWholeAlpha", {0, 0, 90, 85, 0, 0, 180, 170}, {0, 0, 150, 128}},
        AlphaCase{"AllTransparent", {10, 20, 30, 0, 40, 50, 60, 0}, {0, 0, 0, 0}},
        AlphaCase{"Opaque", {10, 20, 30, 255, 41, 50, 61, 255}, {26, 35, 46, 255}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tamrivo::tool
