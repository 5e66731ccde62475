// The WebP and APNG readers, through pack's rewrite into the player's GIF:
// what the player shows against the frames a WebP was made from and against
// an independent decoder of APNG (ffmpeg) and against pictures worked out by hand for the APNG
// operations; broken files shown as far as a browser shows them, or refused
// with no player written, and `info` saying what pack does.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include "support/byte_strings.h"
#include "support/picture_oracles.h"
#include "support/temp_dir.h"
#include "tools/animation/animation_file.h"
#include "tools/cli/info_command.h"
#include "tools/cli/pack_command.h"
#include "tools/foundation/grouped_number.h"
#include "tools/pack/pack_pipeline.h"
#include "tools/rewrite/canvas_pictures.h"
#include "tools/rewrite/player_rewrite.h"

namespace tamrivo::tool {
namespace {

namespace fs = std::filesystem;
using namespace tamrivo::testing;

constexpr std::uint32_t white = 0xFFFFFF;

bool haveTools() {
  return haveCommand("convert") && haveCommand("img2webp") && haveCommand("ffmpeg") &&
         haveCommand("ffprobe");
}

// ---- APNG written chunk by chunk: 8-bit RGBA, each image one zlib stream.

Bytes pngChunk(const std::string& type, const Bytes& data) {
  const Bytes typed = bytesOf(type) + data;
  return be32(static_cast<std::uint32_t>(data.size())) + typed +
         be32(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// Pixels 0xRRGGBBAA, the top line first.
Bytes zlibImage(int width, const std::vector<std::uint32_t>& pixels) {
  Bytes raw;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % width == 0) raw.push_back(0);  // filter: none
    raw += be32(pixels[i]);
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(size);
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(size);
  return packed;
}

struct TestFrame {
  int left, top, width, height;
  std::uint16_t delayNumerator, delayDenominator;
  std::uint8_t dispose, blend;
  std::vector<std::uint32_t> pixels;
};

Bytes ihdr(std::uint32_t width, std::uint32_t height) {
  return pngChunk("IHDR", be32(width) + be32(height) + Bytes{8, 6, 0, 0, 0});
}

Bytes fctl(std::uint32_t sequence, const TestFrame& f) {
  return pngChunk("fcTL", be32(sequence) + be32(f.width) + be32(f.height) + be32(f.left) +
                              be32(f.top) + be16(f.delayNumerator) + be16(f.delayDenominator) +
                              Bytes{f.dispose, f.blend});
}

const Bytes pngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// An APNG of `frames` on a canvas of width × height; with `hiddenDefault`
// an IDAT image comes first that is not part of the animation.
Bytes apng(int width, int height, const std::vector<TestFrame>& frames,
           const std::vector<std::uint32_t>& hiddenDefault = {}, std::uint32_t plays = 0) {
  Bytes png = pngSignature + ihdr(width, height) +
              pngChunk("acTL", be32(static_cast<std::uint32_t>(frames.size())) + be32(plays));
  if (!hiddenDefault.empty()) png += pngChunk("IDAT", zlibImage(width, hiddenDefault));
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    png += fctl(sequence++, frames[i]);
    const Bytes data = zlibImage(frames[i].width, frames[i].pixels);
    if (i == 0 && hiddenDefault.empty()) {
      png += pngChunk("IDAT", data);
    } else {
      png += pngChunk("fdAT", be32(sequence++) + data);
    }
  }
  return png + pngChunk("IEND", {});
}

constexpr std::uint32_t red = 0xFF0000FF;
constexpr std::uint32_t green = 0x00FF00FF;
constexpr std::uint32_t blue = 0x0000FFFF;
constexpr std::uint32_t halfBlue = 0x0000FF80;
constexpr std::uint32_t clear = 0x00000000;

struct Shown {
  std::vector<Colour> picture;
  int delay;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// What CanvasPictures shows of a file at each frame's end, over white.
std::vector<Shown> shownPictures(const Bytes& file) {
  Outcome<std::unique_ptr<CanvasReader>> reader = openCanvases(file);
  EXPECT_TRUE(reader) << reader.problem().text;
  if (!reader) return {};
  std::vector<Shown> shown;
  CanvasPictures pictures(**reader, white);
  while (pictures.next()) {
    shown.push_back({{pictures.picture().begin(), pictures.picture().end()}, pictures.delay()});
  }
  EXPECT_FALSE((*reader)->problem()) << (*reader)->problem()->text;
  return shown;
}

void PrintTo(const Shown& shown, std::ostream* out) {
  *out << "{";
  for (const Colour colour : shown.picture) *out << std::hex << colour << ' ';
  *out << std::dec << "for " << shown.delay << "}";
}

TEST(ApngReader, BlendsDisposesAndTimesAsTheFormatSays) {
  // Canvases of 2 × 1 on a white page; half blue over red is (127, 0, 128).
  const struct {
    const char* name;
    Bytes file;
    std::vector<Shown> expected;
  } cases[] = {
      {"source replaces, over blends, half alpha over the page",
       apng(2, 1,
            {{0, 0, 2, 1, 10, 100, 0, 0, {red, halfBlue}},
             {0, 0, 1, 1, 20, 100, 0, 1, {halfBlue}},
             {1, 0, 1, 1, 30, 100, 0, 0, {green}}}),
       {{{0xFF0000, 0x7F7FFF}, 10}, {{0x7F0080, 0x7F7FFF}, 20}, {{0x7F0080, 0x00FF00}, 30}}},
      {"disposal to the background clears to transparent",
       apng(2, 1, {{0, 0, 2, 1, 10, 100, 1, 0, {red, red}}, {1, 0, 1, 1, 10, 100, 0, 0, {green}}}),
       {{{0xFF0000, 0xFF0000}, 10}, {{0xFFFFFF, 0x00FF00}, 10}}},
      {"disposal to the previous picture puts it back",
       apng(2, 1,
            {{0, 0, 2, 1, 10, 100, 0, 0, {red, red}},
             {0, 0, 1, 1, 10, 100, 2, 0, {blue}},
             {1, 0, 1, 1, 10, 100, 0, 0, {green}}}),
       {{{0xFF0000, 0xFF0000}, 10}, {{0x0000FF, 0xFF0000}, 10}, {{0xFF0000, 0x00FF00}, 10}}},
      {"the first frame's disposal to the previous picture clears",
       apng(2, 1, {{0, 0, 2, 1, 10, 100, 2, 0, {red, red}}, {1, 0, 1, 1, 10, 100, 0, 0, {green}}}),
       {{{0xFF0000, 0xFF0000}, 10}, {{0xFFFFFF, 0x00FF00}, 10}}},
      {"a default image outside the animation is not shown",
       apng(2, 1,
            {{0, 0, 2, 1, 10, 100, 0, 0, {green, clear}}, {1, 0, 1, 1, 10, 100, 0, 0, {blue}}},
            {red, red}),
       {{{0x00FF00, 0xFFFFFF}, 10}, {{0x00FF00, 0x0000FF}, 10}}},
      // 0 and 10 ms last 100 ms as in browsers; a denominator of 0 means
      // hundredths; 1/3 s and 1/3 s end within 5 ms of 333 and 667 ms.
      {"timing",
       apng(2, 1,
            {{0, 0, 2, 1, 0, 100, 0, 0, {red, red}},
             {0, 0, 1, 1, 1, 100, 0, 0, {blue}},
             {0, 0, 1, 1, 7, 0, 0, 0, {green}},
             {0, 0, 1, 1, 1, 3, 0, 0, {red}},
             {0, 0, 1, 1, 1, 3, 0, 0, {blue}}}),
       {{{0xFF0000, 0xFF0000}, 10},
        {{0x0000FF, 0xFF0000}, 10},
        {{0x00FF00, 0xFF0000}, 7},
        {{0xFF0000, 0xFF0000}, 33},
        {{0x0000FF, 0xFF0000}, 34}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shownPictures(c.file), c.expected);
  }
}

// Kept between the colour count and the writing, the pictures come back as
// they were read: each where it changed, over the pictures before it. Past
// their budget they are let go, and the writing reads the file again.
TEST(HeldPictures, GiveBackWhatTheReadingShowedWithinTheirBudget) {
  const Bytes file = apng(3, 2,
                          {{0, 0, 3, 2, 10, 100, 0, 0, {red, green, blue, blue, green, red}},
                           {1, 1, 2, 1, 20, 100, 0, 0, {blue, blue}},
                           {0, 0, 1, 1, 30, 100, 0, 0, {red}},  // red already: no change
                           {2, 0, 1, 2, 40, 100, 1, 0, {green, green}}});
  struct Read {
    std::vector<Colour> picture;
    ScreenRect changed;
    int delay;
    bool operator==(const Read&) const = default;
  };
  const auto read = [](const auto& pictures) {
    return Read{{pictures.picture().begin(), pictures.picture().end()},
                pictures.changed(),
                pictures.delay()};
  };
  Outcome<std::unique_ptr<CanvasReader>> reader = openCanvases(file);
  ASSERT_TRUE(reader) << reader.problem().text;
  // Every picture as read, held with room to spare; the pixels they hold.
  const auto readingHeldWithin = [&](std::size_t budgetBytes, std::vector<Read>& shown,
                                     std::size_t& pixels) {
    (*reader)->restart();
    CanvasPictures pictures(**reader, white);
    HeldPictures held(3, 2, budgetBytes);
    while (pictures.next()) {
      shown.push_back(read(pictures));
      const ScreenRect& changed = pictures.changed();
      pixels += pictures.frameNumber() == 1 ? 6
                : changed.empty()           ? 0
                                            : changed.width() * changed.height();
      held.keep(pictures);
    }
    return held;
  };
  std::vector<Read> shown;
  std::size_t pixels = 0;
  HeldPictures held = readingHeldWithin(1 << 20, shown, pixels);
  ASSERT_TRUE(held.whole());
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_TRUE(shown[2].changed.empty());
  std::vector<Read> again;
  while (held.next()) again.push_back(read(held));
  EXPECT_EQ(again, shown);

  for (const std::size_t budget : {pixels, pixels - 1}) {
    std::vector<Read> unused;
    std::size_t counted = 0;
    EXPECT_EQ(readingHeldWithin(budget * sizeof(Colour), unused, counted).whole(), budget == pixels)
        << budget << " pixels";
  }
}

// ---- Files made by the tools people use, against independent decoders.

struct Sample {
  const char* name;
  // Makes frame-N.png (N from 1) in the folder: a shell command.
  const char* frames;
  int count;
  // Makes the animation from them, in.webp or in.png.
  const char* make;
  const char* file;
  int hundredths;  // each frame's time, as the command above writes it
  bool exact;      // at most 256 colours: the player's pictures are the browser's
};

// A photograph-like picture moving over frames, and flat shapes with
// transparent and opaque pixels.
constexpr const char* photo =
    "convert -seed 7 -size 120x80 plasma:fractal -blur 0x1 base.png && for n in 1 2 3 4 5 6; do "
    "convert base.png -roll +$((n*9))+$((n*3)) frame-$n.png; done";
constexpr const char* shapes =
    "for n in 1 2 3 4 5; do convert -size 48x32 xc:none +antialias -fill '#3060c0' -draw "
    "\"rectangle "
    "$((n*6)),4 $((n*6+12)),20\" -fill '#e02020' -draw \"circle 24,24 24,$((28-n))\" "
    "PNG32:frame-$n.png; done";

const Sample samples[] = {
    {"lossy WebP of a photograph", photo, 6,
     "img2webp -loop 0 -lossy -q 90 -d 80 frame-[1-6].png -o in.webp", "in.webp", 8, false},
    {"lossless WebP with transparency", shapes, 5,
     "img2webp -loop 3 -lossless -d 40 frame-[1-5].png -o in.webp", "in.webp", 4, true},
    {"APNG of a photograph", photo, 6,
     "ffmpeg -v error -framerate 12.5 -i frame-%d.png -pix_fmt rgb24 -plays 0 -f apng in.png",
     "in.png", 8, false},
    {"APNG with transparency", shapes, 5,
     "ffmpeg -v error -framerate 4 -i frame-%d.png -pix_fmt rgba -plays 2 -f apng in.png", "in.png",
     25, true},
};

// The frames that the animation was made from, over `background`: what a
// browser shows of it (ImageMagick's own reading of animated WebP gets some
// disposals wrong). No frames when ImageMagick fails.
Timeline sourceTimeline(const fs::path& dir, const Sample& sample, const std::string& background) {
  Timeline timeline;
  for (int n = 1; n <= sample.count; ++n) {
    const fs::path frame = dir / ("frame-" + std::to_string(n) + ".png");
    const fs::path rgb = dir / "frame.rgb";
    if (runQuietly("convert '" + frame.string() + "' -background '" + background +
                   "' -alpha remove -alpha off -depth 8 rgb:'" + rgb.string() + "'") != 0) {
      return {};
    }
    const Bytes bytes = readAll(rgb);
    RgbPicture picture;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
      picture.push_back(
          static_cast<std::uint32_t>(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]));
    }
    timeline.frames.push_back({std::move(picture), sample.hundredths});
  }
  return timeline;
}

class MadeAnimation : public ::testing::TestWithParam<Sample> {};

TEST_P(MadeAnimation, PlayerShowsWhatAnIndependentDecoderShows) {
  if (!haveTools()) GTEST_SKIP() << "needs ImageMagick, img2webp and ffmpeg";
  const Sample& sample = GetParam();
  const TempDir dir;
  const std::string in = "cd '" + dir.path().string() + "' && ";
  ASSERT_EQ(runQuietly(in + sample.frames), 0);
  // img2webp takes no globs: the shell expands them.
  ASSERT_EQ(runQuietly(in + sample.make), 0);
  const fs::path file = dir.path() / sample.file;
  for (const std::uint32_t background : {white, 0x204080u}) {
    SCOPED_TRACE(background);
    const Bytes bytes = readAll(file);
    Outcome<std::unique_ptr<CanvasReader>> reader = openCanvases(bytes);
    ASSERT_TRUE(reader) << reader.problem().text;
    const PlayerRewrite rewrite = rewriteCanvases(**reader, {background, true}, 0);
    ASSERT_FALSE(rewrite.fit.problem) << rewrite.fit.problem->text;
    EXPECT_EQ(rewrite.fit.frames, sample.count);
    EXPECT_EQ(rewrite.exactColours, sample.exact);

    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06x", background);
    const Timeline browser = std::string(sample.file) == "in.webp"
                                 ? sourceTimeline(dir.path(), sample, hex)
                                 : ffmpegTimeline(file, background);
    ASSERT_EQ(browser.frames.size(), static_cast<std::size_t>(sample.count));
    const Timeline player = playerTimeline(rewrite.gif);
    EXPECT_EQ(loopHundredths(player), loopHundredths(browser));
    const std::vector<RgbPicture> shown = picturesAtFrameEnds(player, browser);
    ASSERT_EQ(shown.size(), browser.frames.size());
    for (std::size_t f = 0; f < shown.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f + 1));
      if (sample.exact) {
        EXPECT_EQ(differingPixels(shown[f], browser.frames[f].pixels), 0u);
      } else {
        EXPECT_GE(psnr(shown[f], browser.frames[f].pixels), 30.0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, MadeAnimation, ::testing::ValuesIn(samples));

// ---- Broken files: a clear problem, and no player.

// The offsets where each chunk starts, and the end: a WebP's top-level
// chunks after its RIFF head, a PNG's after its signature.
std::vector<std::size_t> chunkStarts(const Bytes& file) {
  const bool webp = file[0] == 'R';
  std::vector<std::size_t> starts;
  for (std::size_t at = webp ? 12 : 8; at < file.size();) {
    starts.push_back(at);
    const std::uint32_t size =
        webp ? static_cast<std::uint32_t>(file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 |
                                          file[at + 7] << 24)
             : static_cast<std::uint32_t>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 |
                                          file[at + 3]);
    at += webp ? 8 + size + (size & 1) : 12 + size;
  }
  return starts;
}

// The chunk of `type` that starts first.
std::size_t chunkAt(const Bytes& file, const std::string& type) {
  const std::ptrdiff_t typeAt = file[0] == 'R' ? 0 : 4;
  for (const std::size_t at : chunkStarts(file)) {
    if (std::equal(type.begin(), type.end(),
                   file.begin() + static_cast<std::ptrdiff_t>(at) + typeAt)) {
      return at;
    }
  }
  ADD_FAILURE() << "no " << type << " chunk";
  return 0;
}

// Puts `bytes` at `at` in a PNG's chunk starting at `chunk`, with its CRC
// made right again.
Bytes patchedPng(Bytes png, std::size_t chunk, std::size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), png.begin() + static_cast<std::ptrdiff_t>(at));
  const std::uint32_t length = static_cast<std::uint32_t>(png[chunk] << 24 | png[chunk + 1] << 16 |
                                                          png[chunk + 2] << 8 | png[chunk + 3]);
  const Bytes crc = be32(static_cast<std::uint32_t>(crc32(0, png.data() + chunk + 4, length + 4)));
  std::copy(crc.begin(), crc.end(), png.begin() + static_cast<std::ptrdiff_t>(chunk + 8 + length));
  return png;
}

Bytes patched(Bytes file, std::size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
  return file;
}

// What a browser shows of a file: nothing (the refusal's text), or its
// first `frames` frames with a warning naming what it leaves out.
struct BrokenCase {
  std::string name;
  Bytes file;
  int frames;        // 0: refused
  std::string text;  // a part of the refusal, or of a warning; empty: none
};

// A case that pack refuses.
BrokenCase refused(std::string name, Bytes file, std::string problem) {
  return {std::move(name), std::move(file), 0, std::move(problem)};
}

// How many frames of a PNG have their image data whole before `end`: each
// frame of ffmpeg's APNGs is one IDAT or fdAT chunk.
int framesWholeBefore(const Bytes& png, std::size_t end) {
  int frames = 0;
  for (const std::size_t at : chunkStarts(png)) {
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const std::size_t length = png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    if ((type == "IDAT" || type == "fdAT") && at + 12 + length <= end) ++frames;
  }
  return frames;
}

// The chunk of `type` that starts after `after`.
std::size_t chunkAfter(const Bytes& file, const std::string& type, std::size_t after) {
  const std::ptrdiff_t typeAt = file[0] == 'R' ? 0 : 4;
  for (const std::size_t at : chunkStarts(file)) {
    if (at > after && std::equal(type.begin(), type.end(),
                                 file.begin() + static_cast<std::ptrdiff_t>(at) + typeAt)) {
      return at;
    }
  }
  ADD_FAILURE() << "no " << type << " chunk after " << after;
  return 0;
}

// A WebP's RIFF size made right after chunks were added or cut.
Bytes withRiffSize(Bytes webp) {
  return patched(webp, 4, le32(static_cast<std::uint32_t>(webp.size() - 8)));
}

// An animated WebP of `frames` copies of the bitstream chunk `image` (a
// VP8L chunk of width × height), each 40 ms, stepping along the canvas.
Bytes webpOfFrames(int canvasWidth, int canvasHeight, const Bytes& image, int width, int height,
                   int frames) {
  const auto le24 = [](int v) { return prefix(le32(static_cast<std::uint32_t>(v)), 3); };
  Bytes webp = bytesOf("RIFF") + le32(0) + bytesOf("WEBPVP8X") + le32(10) + Bytes{0x02, 0, 0, 0} +
               le24(canvasWidth - 1) + le24(canvasHeight - 1) + bytesOf("ANIM") + le32(6) +
               le32(0) + le16(0);
  for (int i = 0; i < frames; ++i) {
    const int x = (2 * i) % (canvasWidth - width + 1) / 2;
    const int y = (2 * i) / (canvasWidth - width + 1) % ((canvasHeight - height) / 2 + 1);
    const Bytes head = le24(x) + le24(y) + le24(width - 1) + le24(height - 1) + le24(40) + Bytes{0};
    webp += bytesOf("ANMF") + le32(static_cast<std::uint32_t>(head.size() + image.size())) + head +
            image;
  }
  return withRiffSize(webp);
}

// An APNG on a canvas of width × height in 1-bit grey, its default image
// (all black) not part of the animation, and `frames` frames of one black
// pixel each, stepping along the canvas.
Bytes apngOfDots(int width, int height, int frames) {
  const Bytes blackLine(1 + static_cast<std::size_t>(width + 7) / 8, 0);
  Bytes lines;
  for (int y = 0; y < height; ++y) lines += blackLine;
  const auto deflated = [](const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    return packed;
  };
  Bytes png = pngSignature + pngChunk("IHDR", be32(width) + be32(height) + Bytes{1, 0, 0, 0, 0}) +
              pngChunk("acTL", be32(static_cast<std::uint32_t>(frames)) + be32(0)) +
              pngChunk("IDAT", deflated(lines));
  const Bytes dot = deflated({0, 0});
  std::uint32_t sequence = 0;
  for (int i = 0; i < frames; ++i) {
    const TestFrame frame{i % width, i / width % height, 1, 1, 1, 10, 0, 0, {}};
    png += fctl(sequence++, frame);
    png += pngChunk("fdAT", be32(sequence++) + dot);
  }
  return png + pngChunk("IEND", {});
}

// The VP8L chunk of a WebP that cwebp writes for `picture` (ImageMagick's
// words for it).
Bytes losslessChunk(const TempDir& dir, const std::string& picture) {
  const fs::path webp = dir.path() / "still.webp";
  if (runQuietly("convert " + picture + " -alpha off '" + (dir.path() / "still.png").string() +
                 "' && cwebp -quiet -lossless '" + (dir.path() / "still.png").string() + "' -o '" +
                 webp.string() + "'") != 0) {
    ADD_FAILURE() << "cwebp failed";
    return {};
  }
  const Bytes file = readAll(webp);
  return Bytes(file.begin() + 12, file.end());
}

std::vector<BrokenCase> brokenCases(const TempDir& dir, const Bytes& webp, const Bytes& png) {
  std::vector<BrokenCase> cases;
  for (const std::size_t at : chunkStarts(webp)) {
    cases.push_back(refused("WebP cut at " + std::to_string(at), prefix(webp, at), "ends early"));
    cases.push_back(refused("WebP cut inside at " + std::to_string(at + 5), prefix(webp, at + 5),
                            "ends early"));
  }
  // A browser shows the frames whose data is whole before the cut.
  for (const std::size_t at : chunkStarts(png)) {
    cases.push_back({"PNG cut at " + std::to_string(at), prefix(png, at),
                     framesWholeBefore(png, at), "ends early"});
    if (at + 13 < png.size()) {
      cases.push_back({"PNG cut inside at " + std::to_string(at + 13), prefix(png, at + 13),
                       framesWholeBefore(png, at + 13), "follow"});
    }
  }
  const std::size_t frame = chunkAt(webp, "ANMF");
  const std::size_t canvas = chunkAt(webp, "VP8X");
  const std::size_t control = chunkAt(png, "fcTL");
  const std::size_t data = chunkAt(png, "IDAT");
  const std::size_t animation = chunkAt(png, "acTL");
  const std::size_t secondControl = chunkAfter(png, "fcTL", control);
  // RIFF's own size and the chunk sizes lying by 2 bytes or by far.
  cases.push_back(
      refused("WebP whose RIFF size lies", patched(webp, 4, le32(webp.size())), "ends early"));
  cases.push_back(refused("WebP whose frame's size lies",
                          patched(webp, frame + 4, le32(0x7FFFFFF0)), "follow"));
  cases.push_back(
      refused("PNG whose chunk size lies", patched(png, data, be32(0x7FFFFFF0)), "follow"));
  // Names of chunks with bytes that do not print are written as escapes.
  cases.push_back(refused("WebP with a chunk of unprintable name",
                          withRiffSize(webp + Bytes{0, 0, 0, 0} + le32(0x7FFFFFF0)),
                          "the WebP's \"\\x00\\x00\\x00\\x00\" chunk at offset"));
  const Bytes unknownCritical = pngChunk("IDA\x01", {});
  Bytes withUnknown = png;
  withUnknown.insert(withUnknown.begin() + static_cast<std::ptrdiff_t>(data),
                     unknownCritical.begin(), unknownCritical.end());
  cases.push_back(refused("PNG with an unknown critical chunk", withUnknown,
                          "critical chunk \"IDA\\x01\" that no browser knows"));
  // The first frame moved right by 40 pixels, or 1.
  cases.push_back(refused("WebP frame outside the canvas", patched(webp, frame + 8, {20, 0, 0}),
                          "reaches outside the canvas"));
  cases.push_back(refused("APNG frame outside the canvas",
                          patchedPng(png, control, control + 20, be32(1)),
                          "reaches outside the canvas"));
  cases.push_back(refused("WebP with no frames", withRiffSize(prefix(webp, frame)), "no frames"));
  cases.push_back(refused("APNG counting no frames",
                          patchedPng(png, animation, animation + 8, be32(0)), "counts no frames"));
  cases.push_back({"APNG counting more frames than it holds",
                   patchedPng(png, animation, animation + 8, be32(9)), 5,
                   "counts 9 frames, and it holds 5; a browser shows those"});
  cases.push_back({"APNG counting fewer frames than it holds",
                   patchedPng(png, animation, animation + 8, be32(2)), 2,
                   "counts 2 frames, and it holds more; a browser shows those"});
  cases.push_back({"APNG counting one frame", patchedPng(png, animation, animation + 8, be32(1)), 1,
                   "counts 1 frame, and it holds more; a browser shows that one"});
  cases.push_back({"APNG with an empty second frame",
                   patchedPng(png, secondControl, secondControl + 12, be32(0)), 1,
                   "frame 2 is empty (0x"});
  cases.push_back({"APNG with acTL after its image data",
                   pngSignature + ihdr(1, 1) + pngChunk("IDAT", zlibImage(1, {red})) +
                       pngChunk("acTL", be32(2) + be32(0)) +
                       fctl(0, {0, 0, 1, 1, 1, 10, 0, 0, {}}) + pngChunk("IEND", {}),
                   1, "comes after its image data, so a browser shows it as a still picture"});
  cases.push_back(refused("WebP canvas past the budget",
                          patched(webp, canvas + 12, {0xFF, 0x3F, 0, 0xFF, 0x3F, 0}),
                          "canvas of 16384x16384 is too large"));
  cases.push_back(refused("WebP canvas of 16M x 16M",
                          patched(webp, canvas + 12, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
                          "canvas of 16777216x16777216 is too large"));
  cases.push_back(refused("PNG canvas past the budget",
                          patchedPng(png, 8, 16, be32(20000) + be32(20000)),
                          "canvas of 20000x20000 is too large"));
  // Few pixels, but a side that a GIF's screen cannot hold.
  cases.push_back(refused("WebP canvas wider than a GIF",
                          patched(webp, canvas + 12, {0x6F, 0x11, 0x01, 0x01, 0, 0}),
                          "canvas of 70000x2 is too large: the player's GIF holds at most 65,535 "
                          "pixels a side"));
  cases.push_back(refused("PNG canvas taller than a GIF",
                          patchedPng(png, 8, 16, be32(2) + be32(65536)),
                          "canvas of 2x65536 is too large: the player's GIF holds at most 65,535 "
                          "pixels a side"));
  cases.push_back(refused("APNG with a CRC mismatch in its first image",
                          patched(png, data + 10, {static_cast<std::uint8_t>(png[data + 10] ^ 1)}),
                          "fails its CRC check"));
  cases.push_back(
      {"APNG with a CRC mismatch in its last frame's data",
       patched(png, png.size() - 16, {static_cast<std::uint8_t>(png[png.size() - 16] ^ 1)}), 5,
       ""});
  cases.push_back(refused("APNG frames out of sequence",
                          patchedPng(png, control, control + 8, be32(5)), "out of sequence"));
  // The third frame's lossless bitstream zeroed past its header: no
  // Huffman code can be read from it.
  const std::size_t third = chunkAfter(webp, "ANMF", chunkAfter(webp, "ANMF", frame));
  const std::size_t thirdLength = webp[third + 4] | webp[third + 5] << 8 | webp[third + 6] << 16;
  const std::size_t bitstream = third + 8 + 16 + 8 + 5;
  cases.push_back({"WebP whose third frame is broken",
                   patched(webp, bitstream, Bytes(third + 8 + thirdLength - bitstream, 0)), 2,
                   "frame 3 cannot be decoded: its image data is broken; the animation ends "
                   "before it, as in a browser"});
  cases.push_back(refused("empty file", {}, "the file is empty"));
  // Tiny files with large canvases: each frame costs its own size, and
  // what would decode past the budget is refused before any decoding.
  const Bytes dot = losslessChunk(dir, "-size 1x1 xc:'#3060c0'");
  const Bytes large = losslessChunk(dir, "-size 2048x2048 xc:'#3060c0'");
  cases.push_back(
      {"WebP of 200 dots on a large canvas", webpOfFrames(4096, 4096, dot, 1, 1, 200), 200, ""});
  cases.push_back({"APNG of 200 dots on a large canvas", apngOfDots(4096, 4096, 200), 200, ""});
  cases.push_back(refused("WebP past the decode budget",
                          webpOfFrames(2048, 2048, large, 2048, 2048, 65),
                          "past the limits of what pack decodes: it would need 1,090,519,040 "
                          "bytes of decoded frames (at most 1,073,741,824)"));
  return cases;
}

// What a command said: its exit code, and its standard output and error.
struct Said {
  int exitCode;
  std::string out;
  std::string err;

  bool warns(const std::string& text) const {
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("warning: ") && line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// `info` reads the file as pack does, so it refuses exactly what pack
// refuses, in the same words, and names what a browser leaves out as pack
// does; pack writes no player when it refuses.
TEST(BrokenAnimation, PackShowsWhatABrowserShowsAndInfoAgrees) {
  if (!haveTools() || !haveCommand("cwebp")) {
    GTEST_SKIP() << "needs ImageMagick, img2webp, cwebp and ffmpeg";
  }
  const TempDir dir;
  const std::string in = "cd '" + dir.path().string() + "' && ";
  ASSERT_EQ(runQuietly(in + shapes), 0);
  ASSERT_EQ(runQuietly(in + "img2webp -loop 0 -lossless -d 40 frame-[1-5].png -o in.webp"), 0);
  ASSERT_EQ(
      runQuietly(in + "ffmpeg -v error -framerate 4 -i frame-%d.png -pix_fmt rgba -f apng in.png"),
      0);
  for (const BrokenCase& c :
       brokenCases(dir, readAll(dir.path() / "in.webp"), readAll(dir.path() / "in.png"))) {
    SCOPED_TRACE(c.name);
    PackSettings settings;
    settings.animation = dir.write("broken", c.file);
    settings.out = dir.path() / "player.exe";
    std::ostringstream packOut, packErr, infoOut, infoErr;
    const Said pack{runPack(settings, {packOut, packErr}), packOut.str(), packErr.str()};
    const Said info{runInfo(settings.animation, {infoOut, infoErr}), infoOut.str(), infoErr.str()};
    EXPECT_EQ(info.exitCode, pack.exitCode);
    EXPECT_EQ(fs::exists(settings.out), pack.exitCode == 0);
    if (c.frames == 0) {
      EXPECT_EQ(pack.exitCode, 1);
      EXPECT_NE(pack.err.find("error: "), std::string::npos) << pack.err;
      EXPECT_NE(pack.err.find(c.text), std::string::npos) << pack.err;
      EXPECT_EQ(info.err, pack.err);
      continue;
    }
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    const std::string frames = counted(static_cast<std::uint64_t>(c.frames), "frame") + ", ";
    EXPECT_NE(pack.out.find(frames), std::string::npos) << pack.out;
    EXPECT_NE(info.out.find(frames), std::string::npos) << info.out;
    EXPECT_EQ(info.err, pack.err);
    if (c.text.empty()) {
      EXPECT_FALSE(pack.warns("ends before it")) << pack.err;
    } else {
      EXPECT_TRUE(pack.warns(c.text)) << pack.err;
    }
    fs::remove(settings.out);
  }
}

// Every colour type, bit depth and interlacing that ImageMagick writes, on a
// picture of odd size (so that Adam7's passes end in part-filled blocks),
// against ImageMagick's own reading over white; 16-bit samples and blending
// over white may round the other way.
TEST(PngImage, EveryFormatShowsAsImageMagickReadsIt) {
  if (!haveTools()) GTEST_SKIP() << "needs ImageMagick";
  const struct {
    const char* name;
    const char* options;  // ImageMagick's, to write the PNG
    int tolerance;
  } formats[] = {
      {"RGB 8-bit", "-alpha off PNG24:", 0},
      {"RGBA 8-bit", "PNG32:", 1},
      {"RGB 16-bit", "-alpha off -depth 16 PNG48:", 1},
      {"RGBA 16-bit, interlaced", "-depth 16 -interlace PNG PNG64:", 1},
      {"palette with transparency", "-colors 40 PNG8:", 1},
      {"palette, interlaced", "-alpha off -colors 12 -interlace PNG PNG8:", 0},
      {"grey 1-bit", "-alpha off -colorspace Gray -depth 1 -define png:bit-depth=1 PNG:", 0},
      {"grey 2-bit, interlaced",
       "-alpha off -colorspace Gray -depth 2 -define png:bit-depth=2 -interlace PNG PNG:", 0},
      {"grey 4-bit", "-alpha off -colorspace Gray -depth 4 -define png:bit-depth=4 PNG:", 0},
      {"grey and alpha", "-colorspace Gray -define png:color-type=4 PNG:", 1},
      {"grey 16-bit", "-alpha off -colorspace Gray -depth 16 -define png:color-type=0 PNG:", 1},
  };
  const TempDir dir;
  const fs::path source = dir.path() / "source.png";
  ASSERT_EQ(runQuietly("convert -seed 3 -size 37x23 plasma:fractal \\( -size 37x23 "
                       "gradient:white-black -rotate 90 -resize 37x23! \\) -alpha off "
                       "-compose CopyOpacity -composite -depth 8 '" +
                       source.string() + "'"),
            0);
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    const fs::path png = dir.path() / "format.png";
    const fs::path rgb = dir.path() / "format.rgb";
    ASSERT_EQ(runQuietly("convert '" + source.string() + "' " + format.options + "'" +
                         png.string() + "' && convert '" + png.string() +
                         "' -background white -alpha remove -alpha off -depth 8 rgb:'" +
                         rgb.string() + "'"),
              0);
    const Bytes expected = readAll(rgb);
    const std::vector<Shown> shown = shownPictures(readAll(png));
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].picture.size() * 3, expected.size());
    int worst = 0;
    for (std::size_t i = 0; i < shown[0].picture.size(); ++i) {
      const Colour colour = shown[0].picture[i];
      worst = std::max({worst, std::abs(redOf(colour) - expected[i * 3]),
                        std::abs(greenOf(colour) - expected[i * 3 + 1]),
                        std::abs(blueOf(colour) - expected[i * 3 + 2])});
    }
    EXPECT_LE(worst, format.tolerance);
  }
}

TEST(AnimationFile, KindsAndNamesComeFromTheContent) {
  const Bytes png = apng(1, 1, {{0, 0, 1, 1, 1, 10, 0, 0, {red}}});
  const Bytes still =
      pngSignature + ihdr(1, 1) + pngChunk("IDAT", zlibImage(1, {red})) + pngChunk("IEND", {});
  const Bytes webp = bytesOf("RIFF") + le32(22) + bytesOf("WEBPVP8X") + le32(10) +
                     Bytes{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(animationName(png), "an APNG");
  EXPECT_EQ(animationName(still), "a still PNG");
  EXPECT_EQ(animationName(webp), "an animated WebP");
  EXPECT_EQ(animationName(patched(webp, 20, {0})), "a still WebP");
  EXPECT_EQ(animationName(bytesOf("GIF89a")), "a GIF");
  EXPECT_EQ(animationName(bytesOf("RIFF....WAVE")), "");
  EXPECT_EQ(notAGif(webp), "not a GIF: an animated WebP; pack makes a player of it");
  EXPECT_EQ(notAGif(bytesOf("GIF89a")), "");
  EXPECT_EQ(shownPictures(still), (std::vector<Shown>{{{0xFF0000}, 10}}));
}

}  // namespace
}  // namespace tamrivo::tool
