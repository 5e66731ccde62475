// The WebP and APNG readers, through pack's rewrite into the player's GIF:
// what the player shows against the frames a WebP was made from and against
// an independent decoder of APNG (ffmpeg) and against pictures worked out by hand for the APNG
// operations; every broken file refused, with no player written.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "support/byte_strings.h"
#include "support/picture_oracles.h"
#include "support/temp_dir.h"
#include "tools/animation/animation_file.h"
#include "tools/convert/player_rewrite.h"
#include "tools/pack/pack_pipeline.h"

namespace tamrivo::tool {
namespace {

namespace fs = std::filesystem;
using namespace tamrivo::testing;

// Page colours are 0xRRGGBB, without the alpha byte that the APNG pixels below carry last.
constexpr std::uint32_t white = 0xFFFFFF;

// True when every outside program is there; the tests that run them skip themselves otherwise. The
// hand-made APNG cases need none of them.
bool haveTools() {
  return haveCommand("convert") && haveCommand("img2webp") && haveCommand("ffmpeg") &&
         haveCommand("ffprobe");
}

// ---- APNG written chunk by chunk: 8-bit RGBA, each image one zlib stream.

Bytes pngChunk(const std::string& type, const Bytes& data) {
  // A PNG chunk's CRC covers the type and the data but not the length, so these two are joined
  // first. An empty IEND comes to 12 bytes: length, type and CRC of 4 each.
  const Bytes typed = bytesOf(type) + data;
  return be32(static_cast<std::uint32_t>(data.size())) + typed +
         be32(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// Pixels 0xRRGGBBAA, the top line first.
Bytes zlibImage(int width, const std::vector<std::uint32_t>& pixels) {
  // Each line gets a filter byte before its pixels, so a 2 × 1 image is 1 + 2 × 4 = 9 raw bytes.
  // `width` must not be 0.
  Bytes raw;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % width == 0) raw.push_back(0);  // filter: none
    raw += be32(pixels[i]);
  }
  // compressBound gives the largest size the stream can need; compress then puts the real size in
  // `size`, and the resize cuts off the unused rest.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(size);
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(size);
  return packed;
}

// Filled by position in the cases below, so the order of the fields matters. `dispose` is 0 to
// leave the picture, 1 to clear the frame's area, 2 to put back what was there; `blend` is 0 to
// replace pixels, 1 to draw over them.
struct TestFrame {
  int left, top, width, height;
  std::uint16_t delayNumerator, delayDenominator;
  std::uint8_t dispose, blend;
  std::vector<std::uint32_t> pixels;
};

Bytes ihdr(std::uint32_t width, std::uint32_t height) {
  // The five bytes are bit depth 8, colour type 6 (RGBA), then compression, filter method and
  // interlacing, all 0. zlibImage writes its pixels to match.
  return pngChunk("IHDR", be32(width) + be32(height) + Bytes{8, 6, 0, 0, 0});
}

Bytes fctl(std::uint32_t sequence, const TestFrame& f) {
  // The chunk has width and height before left and top, the other way round from TestFrame.
  // Counted from the chunk's start, the sequence number lies at 8 and the left edge at 20, where
  // the broken files patch them.
  return pngChunk("fcTL", be32(sequence) + be32(f.width) + be32(f.height) + be32(f.left) +
                              be32(f.top) + be16(f.delayNumerator) + be16(f.delayDenominator) +
                              Bytes{f.dispose, f.blend});
}

// Eight bytes, so the first chunk, IHDR, starts at offset 8.
const Bytes pngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// An APNG of `frames` on a canvas of width × height; with `hiddenDefault`
// an IDAT image comes first that is not part of the animation.
Bytes apng(int width, int height, const std::vector<TestFrame>& frames,
           const std::vector<std::uint32_t>& hiddenDefault = {}, std::uint32_t plays = 0) {
  // The acTL chunk comes before any IDAT and holds the frame count, then the number of plays,
  // where 0 means without end.
  Bytes png = pngSignature + ihdr(width, height) +
              pngChunk("acTL", be32(static_cast<std::uint32_t>(frames.size())) + be32(plays));
  // With no fcTL before it, this IDAT is a default image that does not belong to the animation.
  if (!hiddenDefault.empty()) png += pngChunk("IDAT", zlibImage(width, hiddenDefault));
  // One counter numbers the fcTL and fdAT chunks together. Two frames give fcTL 0, IDAT, fcTL 1,
  // fdAT 2; with a hidden default image they give fcTL 0, fdAT 1, fcTL 2, fdAT 3.
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    png += fctl(sequence++, frames[i]);
    const Bytes data = zlibImage(frames[i].width, frames[i].pixels);
    if (i == 0 && hiddenDefault.empty()) {
      // The first frame's pixels serve as the default image here. An IDAT carries no sequence
      // number, so the counter stays as it is.
      png += pngChunk("IDAT", data);
    } else {
      png += pngChunk("fdAT", be32(sequence++) + data);
    }
  }
  return png + pngChunk("IEND", {});
}

// Colours with alpha in the low byte, as zlibImage wants them; the expected pictures use 0xRRGGBB
// instead.
constexpr std::uint32_t red = 0xFF0000FF;
constexpr std::uint32_t green = 0x00FF00FF;
constexpr std::uint32_t blue = 0x0000FFFF;
constexpr std::uint32_t halfBlue = 0x0000FF80;
constexpr std::uint32_t clear = 0x00000000;

// One frame as a viewer sees it: the whole canvas rather than the frame's own rectangle, and its
// time in hundredths of a second.
struct Shown {
  std::vector<Colour> picture;
  int delay;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// What CanvasPictures shows of a file at each frame's end, over white.
std::vector<Shown> shownPictures(const Bytes& file) {
  // An EXPECT with a return by hand, because googletest's ASSERT macros cannot be used in a
  // function that returns a value.
  Outcome<std::unique_ptr<CanvasReader>> reader = openCanvases(file);
  EXPECT_TRUE(reader) << reader.problem().text;
  if (!reader) return {};
  std::vector<Shown> shown;
  CanvasPictures pictures(**reader, white);
  while (pictures.next()) {
    // The pixels are copied into a vector of their own, so the entry stays as it is when the loop
    // moves on to the next frame.
    shown.push_back({{pictures.picture().begin(), pictures.picture().end()}, pictures.delay()});
  }
  // The loop ends when next() returns false, which by itself does not tell the end of the file
  // from a failure, so the reader's problem is checked as well.
  EXPECT_FALSE((*reader)->problem()) << (*reader)->problem()->text;
  return shown;
}

void PrintTo(const Shown& shown, std::ostream* out) {
  *out << "{";
  // The hex setting stays on the stream, which is why std::dec comes back before the delay is
  // printed.
  for (const Colour colour : shown.picture) *out << std::hex << colour << ' ';
  *out << std::dec << "for " << shown.delay << "}";
}

// Half blue has alpha 128, so over white it leaves 255 × 127 / 255 = 127 of red and green and
// gives 0x7F7FFF. A pixel put down by "source" keeps its alpha on the canvas and meets the page
// only when shown; the right pixel of the first case therefore stays 0x7F7FFF until green replaces
// it.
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

// ---- Files made by the tools people use, against independent decoders.

struct Sample {
  const char* name;
  // Makes frame-N.png (N from 1) in the folder: a shell command.
  const char* frames;
  // The number of frame-N.png files, and also the number of frames the rewrite and the reference
  // must each have.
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
// The rectangle moves right by 6 pixels a frame, from x = 6 in the first. Without antialiasing,
// edges have no mixed colours or partial alpha, so the few colours fit a GIF palette and the
// pictures can be compared exactly.
constexpr const char* shapes =
    "for n in 1 2 3 4 5; do convert -size 48x32 xc:none +antialias -fill '#3060c0' -draw "
    "\"rectangle "
    "$((n*6)),4 $((n*6+12)),20\" -fill '#e02020' -draw \"circle 24,24 24,$((28-n))\" "
    "PNG32:frame-$n.png; done";

// `hundredths` has to agree with the command in its row: -d counts milliseconds, so 80 gives 8 and
// 40 gives 4; 12.5 frames a second gives 100 / 12.5 = 8, and 4 a second gives 25.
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
    // Flattens the frame onto the background and writes bare RGB bytes, three to a pixel with no
    // header. frame.rgb is written anew for each frame.
    if (runQuietly("convert '" + frame.string() + "' -background '" + background +
                   "' -alpha remove -alpha off -depth 8 rgb:'" + rgb.string() + "'") != 0) {
      // An empty timeline cannot match the sample's frame count, so the caller's ASSERT on that
      // count stops the test.
      return {};
    }
    const Bytes bytes = readAll(rgb);
    RgbPicture picture;
    // Packs three bytes into one 0xRRGGBB value: 0x20, 0x40, 0x80 become 0x204080. The bound i + 2
    // keeps an incomplete last triple from being read.
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
      picture.push_back(
          static_cast<std::uint32_t>(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]));
    }
    timeline.frames.push_back({std::move(picture), sample.hundredths});
  }
  return timeline;
}

class MadeAnimation : public ::testing::TestWithParam<Sample> {};

// Makes the sample with the outside tools, rewrites it into the player's GIF for each background,
// then compares that GIF with a reference that does not pass through the reader under test.
TEST_P(MadeAnimation, PlayerShowsWhatAnIndependentDecoderShows) {
  if (!haveTools()) GTEST_SKIP() << "needs ImageMagick, img2webp and ffmpeg";
  const Sample& sample = GetParam();
  const TempDir dir;
  // Put before each command because the commands name their files without a folder.
  const std::string in = "cd '" + dir.path().string() + "' && ";
  ASSERT_EQ(runQuietly(in + sample.frames), 0);
  // img2webp takes no globs: the shell expands them.
  ASSERT_EQ(runQuietly(in + sample.make), 0);
  const fs::path file = dir.path() / sample.file;
  // Transparent pixels take the background's colour. The second one has a different value in each
  // channel, so swapped channels show, which white would hide.
  for (const std::uint32_t background : {white, 0x204080u}) {
    SCOPED_TRACE(background);
    const Bytes bytes = readAll(file);
    // Opened anew for each background, so that each rewrite begins at the first frame.
    Outcome<std::unique_ptr<CanvasReader>> reader = openCanvases(bytes);
    ASSERT_TRUE(reader) << reader.problem().text;
    const PlayerRewrite rewrite = rewriteCanvases(**reader, {background, true}, 0);
    ASSERT_FALSE(rewrite.fit.problem) << rewrite.fit.problem->text;
    EXPECT_EQ(rewrite.fit.frames, sample.count);
    EXPECT_EQ(rewrite.exactColours, sample.exact);

    // "#204080" is seven characters, and the terminator makes eight.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06x", background);
    // The reference for a WebP is the frames it was made from; for an APNG it is ffmpeg's decoding
    // of the finished file.
    const Timeline browser = std::string(sample.file) == "in.webp"
                                 ? sourceTimeline(dir.path(), sample, hex)
                                 : ffmpegTimeline(file, background);
    // Has to hold before the loop below indexes browser.frames, and also fails the test when the
    // reference could not be made.
    ASSERT_EQ(browser.frames.size(), static_cast<std::size_t>(sample.count));
    const Timeline player = playerTimeline(rewrite.gif);
    EXPECT_EQ(loopHundredths(player), loopHundredths(browser));
    // Gives the player's picture at the end of each reference frame, so both are compared at the
    // same moments even if the GIF divides its time otherwise.
    const std::vector<RgbPicture> shown = picturesAtFrameEnds(player, browser);
    ASSERT_EQ(shown.size(), browser.frames.size());
    for (std::size_t f = 0; f < shown.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f + 1));
      if (sample.exact) {
        EXPECT_EQ(differingPixels(shown[f], browser.frames[f].pixels), 0u);
      } else {
        // A photograph has more colours than a GIF palette can hold, so the pictures may differ,
        // but by no more than a signal-to-noise ratio of 30 dB allows.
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
  // The first byte is enough to tell them apart: 'R' of RIFF or 0x89 of the PNG signature. The
  // file must not be empty.
  const bool webp = file[0] == 'R';
  std::vector<std::size_t> starts;
  // A WebP's chunks follow 12 bytes, "RIFF", the size and "WEBP". The loop stops at the file's
  // size, so a cut at any offset returned here makes the file shorter.
  for (std::size_t at = webp ? 12 : 8; at < file.size();) {
    starts.push_back(at);
    // A WebP chunk has its type first and then a little-endian size; a PNG chunk begins with a
    // big-endian length.
    const std::uint32_t size =
        webp ? static_cast<std::uint32_t>(file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 |
                                          file[at + 7] << 24)
             : static_cast<std::uint32_t>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 |
                                          file[at + 3]);
    // A WebP chunk is 8 bytes of head, the data and a pad byte if the size is odd: size 5 takes 14
    // bytes. A PNG chunk adds 12 to its data for length, type and CRC, so the 13 bytes of IHDR
    // take 25 and the next chunk starts at 33.
    at += webp ? 8 + size + (size & 1) : 12 + size;
  }
  return starts;
}

// The chunk of `type` that starts first.
std::size_t chunkAt(const Bytes& file, const std::string& type) {
  // The type is the first thing in a WebP chunk but follows the 4-byte length in a PNG chunk.
  const std::ptrdiff_t typeAt = file[0] == 'R' ? 0 : 4;
  for (const std::size_t at : chunkStarts(file)) {
    if (std::equal(type.begin(), type.end(),
                   file.begin() + static_cast<std::ptrdiff_t>(at) + typeAt)) {
      return at;
    }
  }
  // Marks the test as failed but does not end it, so a value still has to be returned.
  ADD_FAILURE() << "no " << type << " chunk";
  return 0;
}

// Puts `bytes` at `at` in a PNG's chunk starting at `chunk`, with its CRC
// made right again.
Bytes patchedPng(Bytes png, std::size_t chunk, std::size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), png.begin() + static_cast<std::ptrdiff_t>(at));
  // Read after the patch, so a patch must not touch the chunk's length, or the CRC would be worked
  // out over the wrong stretch.
  const std::uint32_t length = static_cast<std::uint32_t>(png[chunk] << 24 | png[chunk + 1] << 16 |
                                                          png[chunk + 2] << 8 | png[chunk + 3]);
  // The CRC starts at the type and takes in 4 bytes more than the data. For IHDR at 8 with length
  // 13, it covers 17 bytes from offset 12 and is stored at 29.
  const Bytes crc = be32(static_cast<std::uint32_t>(crc32(0, png.data() + chunk + 4, length + 4)));
  std::copy(crc.begin(), crc.end(), png.begin() + static_cast<std::ptrdiff_t>(chunk + 8 + length));
  return png;
}

// Changes the bytes and nothing else. That suits WebP, which has no CRC, and the PNG cases where
// the CRC or the length itself is to be wrong.
Bytes patched(Bytes file, std::size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
  return file;
}

struct BrokenCase {
  std::string name;
  Bytes file;
  std::string problem;  // a part of the problem's text
};

std::vector<BrokenCase> brokenCases(const Bytes& webp, const Bytes& png) {
  std::vector<BrokenCase> cases;
  // A cut at a chunk's start leaves whole chunks but fewer bytes than the RIFF size promises; a
  // cut 5 bytes on falls within the chunk's 8-byte head.
  for (const std::size_t at : chunkStarts(webp)) {
    cases.push_back({"WebP cut at " + std::to_string(at), prefix(webp, at), "ends early"});
    cases.push_back(
        {"WebP cut inside at " + std::to_string(at + 5), prefix(webp, at + 5), "ends early"});
  }
  for (const std::size_t at : chunkStarts(png)) {
    cases.push_back({"PNG cut at " + std::to_string(at), prefix(png, at), "ends early"});
    // Thirteen bytes in is past the 8 bytes of length and type, within the data or CRC. IEND is 12
    // bytes in all, so for it the cut would lie beyond the file and is left out.
    if (at + 13 < png.size()) {
      cases.push_back(
          {"PNG cut inside at " + std::to_string(at + 13), prefix(png, at + 13), "follow"});
    }
  }
  const std::size_t frame = chunkAt(webp, "ANMF");
  const std::size_t canvas = chunkAt(webp, "VP8X");
  const std::size_t control = chunkAt(png, "fcTL");
  const std::size_t data = chunkAt(png, "IDAT");
  const std::size_t animation = chunkAt(png, "acTL");
  // RIFF's own size and the chunk sizes lying by 2 bytes or by far.
  cases.push_back({"WebP whose RIFF size lies", patched(webp, 4, le32(webp.size())), "ends early"});
  cases.push_back(
      {"WebP whose frame's size lies", patched(webp, frame + 4, le32(0x7FFFFFF0)), "follow"});
  // Goes through patched, because patchedPng would read this length back and take its CRC far past
  // the end of the buffer.
  cases.push_back({"PNG whose chunk size lies", patched(png, data, be32(0x7FFFFFF0)), "follow"});
  // The first frame moved right by 40 pixels, or 1.
  cases.push_back({"WebP frame outside the canvas", patched(webp, frame + 8, {20, 0, 0}),
                   "reaches outside the canvas"});
  // The left edge lies behind 8 bytes of chunk head and the sequence number, width and height of 4
  // bytes each. The first frame of an APNG is as wide as the canvas, so 1 pixel is enough to push
  // it out.
  cases.push_back({"APNG frame outside the canvas", patchedPng(png, control, control + 20, be32(1)),
                   "reaches outside the canvas"});
  Bytes noFrames = prefix(webp, frame);
  // The RIFF size is put right for the shorter file, its length less 8. Otherwise the file would
  // be refused for ending early and not for having no frames.
  noFrames = patched(noFrames, 4, le32(static_cast<std::uint32_t>(noFrames.size() - 8)));
  cases.push_back({"WebP with no frames", noFrames, "no frames"});
  cases.push_back({"APNG counting no frames", patchedPng(png, animation, animation + 8, be32(0)),
                   "counts no frames"});
  // The file is made from five frames, so a count of 9 cannot be met.
  cases.push_back({"APNG counting more frames than it holds",
                   patchedPng(png, animation, animation + 8, be32(9)), "counts 9 frames"});
  // VP8X stores width and height less one in 3 little-endian bytes each, after 8 bytes of head and
  // 4 of flags. 0x3FFF therefore means 16384 pixels each way.
  cases.push_back({"WebP canvas past the budget",
                   patched(webp, canvas + 12, {0xFF, 0x3F, 0, 0xFF, 0x3F, 0}), "larger than"});
  // IHDR starts at 8 and its data at 16, width first. The CRC is made right again, so the size,
  // 400 million pixels, is what is refused.
  cases.push_back({"PNG canvas past the budget", patchedPng(png, 8, 16, be32(20000) + be32(20000)),
                   "larger than"});
  // Flips the lowest bit of the third data byte and leaves the stored CRC alone, so the two no
  // longer agree.
  cases.push_back({"APNG with a CRC mismatch",
                   patched(png, data + 10, {static_cast<std::uint8_t>(png[data + 10] ^ 1)}),
                   "fails its CRC check"});
  // The first fcTL must have sequence number 0.
  cases.push_back({"APNG frames out of sequence", patchedPng(png, control, control + 8, be32(5)),
                   "out of sequence"});
  return cases;
}

TEST(BrokenAnimation, IsRefusedAndNoPlayerIsWritten) {
  if (!haveTools()) GTEST_SKIP() << "needs ImageMagick, img2webp and ffmpeg";
  const TempDir dir;
  const std::string in = "cd '" + dir.path().string() + "' && ";
  ASSERT_EQ(runQuietly(in + shapes), 0);
  ASSERT_EQ(runQuietly(in + "img2webp -loop 0 -lossless -d 40 frame-[1-5].png -o in.webp"), 0);
  ASSERT_EQ(
      runQuietly(in + "ffmpeg -v error -framerate 4 -i frame-%d.png -pix_fmt rgba -f apng in.png"),
      0);
  for (const BrokenCase& c :
       brokenCases(readAll(dir.path() / "in.webp"), readAll(dir.path() / "in.png"))) {
    SCOPED_TRACE(c.name);
    PackSettings settings;
    // The name has no extension, so the kind of file has to be found from its content. Each case
    // overwrites the one before.
    settings.gif = dir.write("broken", c.file);
    settings.out = dir.path() / "player.exe";
    const Outcome<PackedPlayer> packed = packPlayer(settings);
    // Ends the test if a player was packed, since there would then be no problem for the next line
    // to read.
    ASSERT_FALSE(packed);
    EXPECT_NE(packed.problem().text.find(c.problem), std::string::npos) << packed.problem().text;
    // Every case uses the same output path, so a player left behind by one case would show up
    // here.
    EXPECT_FALSE(fs::exists(settings.out));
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
    // The largest difference allowed in any channel: 0 for opaque pictures of up to 8 bits a
    // sample, 1 where 16-bit samples or alpha have to be rounded.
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
  // A random picture whose alpha comes from a grey gradient, so many levels of transparency occur.
  // Neither 37 nor 23 is a multiple of 8, the side of an Adam7 block.
  ASSERT_EQ(runQuietly("convert -seed 3 -size 37x23 plasma:fractal \\( -size 37x23 "
                       "gradient:white-black -rotate 90 -resize 37x23! \\) -alpha off "
                       "-compose CopyOpacity -composite -depth 8 '" +
                       source.string() + "'"),
            0);
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    const fs::path png = dir.path() / "format.png";
    const fs::path rgb = dir.path() / "format.rgb";
    // The options end in a prefix such as "PNG24:", which has to touch the path after it to set
    // the format. The reading back runs only if the writing succeeded.
    ASSERT_EQ(runQuietly("convert '" + source.string() + "' " + format.options + "'" +
                         png.string() + "' && convert '" + png.string() +
                         "' -background white -alpha remove -alpha off -depth 8 rgb:'" +
                         rgb.string() + "'"),
              0);
    const Bytes expected = readAll(rgb);
    const std::vector<Shown> shown = shownPictures(readAll(png));
    ASSERT_EQ(shown.size(), 1u);
    // 37 × 23 is 851 pixels, so 2553 bytes. Checked first because the loop below indexes
    // `expected` by pixel.
    ASSERT_EQ(shown[0].picture.size() * 3, expected.size());
    // Keeps the largest difference over all pixels and channels, so a wrong format gives one
    // failure with its size and not hundreds.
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
  // The same pixel without acTL and fcTL chunks, which is what makes it a still picture.
  const Bytes still =
      pngSignature + ihdr(1, 1) + pngChunk("IDAT", zlibImage(1, {red})) + pngChunk("IEND", {});
  // The RIFF size 22 is 4 for "WEBP", 8 for the chunk's head and 10 for its data. The data starts
  // at offset 20 with the flags, where 0x02 marks an animation; clearing that byte below turns the
  // name into "a still WebP".
  const Bytes webp = bytesOf("RIFF") + le32(22) + bytesOf("WEBPVP8X") + le32(10) +
                     Bytes{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(animationName(png), "an APNG");
  EXPECT_EQ(animationName(still), "a still PNG");
  EXPECT_EQ(animationName(webp), "an animated WebP");
  EXPECT_EQ(animationName(patched(webp, 20, {0})), "a still WebP");
  EXPECT_EQ(animationName(bytesOf("GIF89a")), "a GIF");
  // RIFF alone is not enough: a file of another RIFF form gets an empty name.
  EXPECT_EQ(animationName(bytesOf("RIFF....WAVE")), "");
  EXPECT_EQ(notAGif(webp), "not a GIF: an animated WebP; pack makes a player of it");
  EXPECT_EQ(notAGif(bytesOf("GIF89a")), "");
  // A still picture reads as a single frame of 10 hundredths.
  EXPECT_EQ(shownPictures(still), (std::vector<Shown>{{{0xFF0000}, 10}}));
}

}  // namespace
}  // namespace tamrivo::tool
