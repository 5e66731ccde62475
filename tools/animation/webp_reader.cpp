/*
 * Turns the bytes of a WebP into a reader that draws its frames on a canvas. Opening goes in
 * steps: a walk over the RIFF chunks finds damage and names it with its offset, then libwebp's
 * demuxer gives the place, timing and bitstream of each frame, and then the size and budget checks
 * run. Pixels are decoded later, one frame at a time, when the base class asks for a frame by its
 * index. The frames' bitstreams stay views into the caller's bytes, so those bytes must outlive
 * the reader.
 */
#include "tools/animation/webp_reader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_order.h"
#include "base/content_kind.h"
#include "tools/animation/placed_frames.h"

namespace tamrivo::tool {

namespace {

// The form type WEBP counts as part of this header, so the first chunk starts right behind it.
constexpr std::size_t riffHeaderBytes = 12;
constexpr std::size_t chunkHeaderBytes = 8;
constexpr std::size_t canvasChunkBytes = 10;  // VP8X: flags, reserved, width and height
constexpr std::size_t frameHeadBytes = 16;    // ANMF: place, size, duration, flags

// A view of one chunk: name and data point into the file's bytes, and data leaves out the header
// and the padding byte.
struct Chunk {
  std::string_view name;
  std::size_t at = 0;  // the header's offset
  std::span<const std::uint8_t> data;
};

// The WebP's chunks one by one, each checked to lie within the RIFF data.
class ChunkWalk {
 public:
  ChunkWalk(std::span<const std::uint8_t> webp, std::size_t end) : webp_(webp), end_(end) {}

  // The next chunk, none at the end, or the problem with it.
  Outcome<std::optional<Chunk>> next() {
    if (at_ >= end_) return std::optional<Chunk>{};
    // at_ is below end_ here, so the subtraction cannot wrap.
    if (end_ - at_ < chunkHeaderBytes) {
      return Problem{"the WebP ends inside the header of the chunk at offset " +
                     std::to_string(at_)};
    }
    Chunk chunk{std::string_view(reinterpret_cast<const char*>(webp_.data() + at_), 4), at_, {}};
    // Held in 64 bits so that adding the padding byte below cannot overflow, even for a size of
    // 0xFFFFFFFF.
    const std::uint64_t size = littleEndian32(webp_.data() + at_ + 4);
    const std::size_t start = at_ + chunkHeaderBytes;
    // Compared with what is left rather than as start + size, so a huge size cannot wrap round and
    // pass.
    if (size > end_ - start) {
      return Problem{"the WebP's " + chunkName(chunk.name) + " chunk at offset " +
                     std::to_string(at_) + " says " + std::to_string(size) + " bytes, but only " +
                     std::to_string(end_ - start) + " follow"};
    }
    chunk.data = webp_.subspan(start, static_cast<std::size_t>(size));
    // RIFF pads a chunk of odd size with one byte that its size does not count: a chunk at offset
    // 12 with 5 bytes has its data at 20 and the next header at 26. If the last chunk lacks its
    // padding, at_ lands one past end_, which next() takes as the end.
    at_ = start + static_cast<std::size_t>(size + (size & 1));
    return std::optional<Chunk>{chunk};
  }

 private:
  std::span<const std::uint8_t> webp_;
  std::size_t end_;
  std::size_t at_ = riffHeaderBytes;
};

// What the chunk walk finds: the canvas as VP8X writes it and the frames.
struct WebpLayout {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> canvas;
  int frames = 0;
  bool animated = false;
};

// Needs the canvas from an earlier VP8X chunk: a frame that comes before one is refused as outside
// the canvas. layout.frames counts the frames already accepted, so the message adds one.
Check frameProblem(const Chunk& chunk, const WebpLayout& layout) {
  if (chunk.data.size() < frameHeadBytes) {
    return Problem{"the WebP's ANMF chunk at offset " + std::to_string(chunk.at) +
                   " is too short for a frame's head"};
  }
  const std::uint8_t* head = chunk.data.data();
  // ANMF stores offsets halved and sizes less one: a stored 16 for left means column 32, and a
  // stored 99 for width means 100 pixels. The canvas size is likewise stored less one.
  const std::int64_t left = std::int64_t{littleEndian24(head)} * 2;
  const std::int64_t top = std::int64_t{littleEndian24(head + 3)} * 2;
  const std::int64_t width = std::int64_t{littleEndian24(head + 6)} + 1;
  const std::int64_t height = std::int64_t{littleEndian24(head + 9)} + 1;
  if (!layout.canvas || left + width > layout.canvas->first ||
      top + height > layout.canvas->second) {
    return Problem{"the WebP's frame " + std::to_string(layout.frames + 1) + " (" +
                   placeText(width, height, left, top) + ") reaches outside the canvas"};
  }
  return std::nullopt;
}

Outcome<WebpLayout> walkWebp(std::span<const std::uint8_t> webp) {
  if (contentKindOf(webp) != ContentKind::webp) {
    return Problem{"the file is no WebP: it does not start with a RIFF header of WEBP"};
  }
  // The RIFF size does not count its own 8-byte header: a stored 100 means that the data ends at
  // byte 108. The sum is made in 64 bits so that the largest size cannot wrap to a small one.
  // Bytes after that end are not walked.
  const std::uint64_t riffEnd = std::uint64_t{littleEndian32(webp.data() + 4)} + chunkHeaderBytes;
  if (riffEnd > webp.size()) {
    return Problem{"the WebP ends early: its RIFF header counts " + std::to_string(riffEnd) +
                   " bytes, and the file holds " + std::to_string(webp.size())};
  }
  WebpLayout layout;
  ChunkWalk walk(webp, static_cast<std::size_t>(riffEnd));
  for (;;) {
    Outcome<std::optional<Chunk>> read = walk.next();
    // Two layers to unwrap: the Outcome holds a problem when the chunk is broken, and the optional
    // inside is empty at the end of the data.
    if (!read) return read.problem();
    if (!*read) break;
    const Chunk& chunk = **read;
    if (chunk.name == "VP8X" && chunk.data.size() >= canvasChunkBytes) {
      layout.animated = (chunk.data[0] & 0x02) != 0;
      layout.canvas.emplace(littleEndian24(chunk.data.data() + 4) + 1,
                            littleEndian24(chunk.data.data() + 7) + 1);
      // Checked as soon as the canvas is known, before any frame is measured against it.
      if (Check problem =
              canvasSizeProblem("the WebP", layout.canvas->first, layout.canvas->second)) {
        return *problem;
      }
    } else if (chunk.name == "ANMF") {
      if (Check problem = frameProblem(chunk, layout)) return *problem;
      ++layout.frames;
    } else if (chunk.name == "VP8 " || chunk.name == "VP8L") {
      // A still image's bitstream stands at the top level and counts as one frame. Those of an
      // animation lie inside ANMF chunks, which the walk does not enter, so they are not counted
      // twice.
      ++layout.frames;
    }
  }
  if (layout.frames == 0) return Problem{"the WebP has no frames"};
  return layout;
}

struct DemuxDeleter {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};
using Demuxer = std::unique_ptr<WebPDemuxer, DemuxDeleter>;

// libwebp's blend of a pixel over another in straight alpha, as its own
// animation decoder and the browsers that use it blend: a frame's pixels
// come out as they did when libwebp drew the whole canvas. Over a
// transparent pixel the source is taken as it is, as libwebp does for a
// frame that starts the picture afresh.
void blendPixel(const std::uint8_t* from, std::uint8_t* to) {
  const std::uint32_t fromAlpha = from[3];
  if (fromAlpha == 255 || to[3] == 0) {
    std::copy_n(from, 4, to);
    return;
  }
  if (fromAlpha == 0) return;
  // What shows through of the pixel below. With alpha 128 over an opaque pixel it is 255 * 128 >>
  // 8 = 127, and the sum is 255; the sum never passes 255.
  const std::uint32_t toAlpha = (to[3] * (256 - fromAlpha)) >> 8;
  const std::uint32_t alpha = fromAlpha + toAlpha;
  // A fixed-point 1 / alpha, which turns the weighted sum back into straight colour. alpha is at
  // least 1, since a source alpha of 0 has returned above. The weighted sum is at most 255 *
  // alpha, so the product below stays within 32 bits. White at alpha 128 over opaque black gives
  // 255 * 128 * 65793 >> 24 = 127.
  const std::uint32_t scale = (1u << 24) / alpha;
  for (int c = 0; c < 3; ++c) {
    to[c] = static_cast<std::uint8_t>(((from[c] * fromAlpha + to[c] * toAlpha) * scale) >> 24);
  }
  to[3] = static_cast<std::uint8_t>(alpha);
}

// Decodes the frames for PlacedFrameReader. frames_ runs parallel to layout().frames, so one index
// must pick the same frame in both.
class WebpReader : public PlacedFrameReader {
 public:
  WebpReader(FrameLayout layout, std::vector<std::span<const std::uint8_t>> frames, Reading reading)
      : PlacedFrameReader(std::move(layout), reading), frames_(std::move(frames)) {}

 private:
  // A frame drawn in place of the canvas is decoded straight onto it; one
  // that blends, beside it first. Checking decodes into a single pixel, which
  // still takes the whole bitstream.
  Check decodeFrame(std::size_t index, RgbaCanvas* canvas) override {
    const PlacedFrame& frame = layout().frames[index];
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return Problem{"libwebp is not the version built for"};
    WebPRGBABuffer& out = config.output.u.RGBA;
    config.output.colorspace = MODE_RGBA;
    // libwebp writes into the memory set below and allocates no output of its own, so there is
    // none to free afterwards.
    config.output.is_external_memory = 1;
    const std::size_t rowBytes = static_cast<std::size_t>(frame.rect.width()) * 4;
    std::uint8_t pixel[4];
    if (canvas == nullptr) {
      config.options.use_scaling = 1;
      config.options.scaled_width = 1;
      config.options.scaled_height = 1;
      out = {pixel, 4, sizeof pixel};
    } else if (!frame.blend) {
      out.rgba = canvas->at(frame.rect.left, frame.rect.top);
      out.stride = static_cast<int>(canvas->stride());
      // The last line ends at the frame's right edge, not at the canvas's: with a stride of 400, a
      // frame of 10 × 5 needs 400 * 4 + 40 = 1640 bytes. Counting five full strides could claim
      // memory past the canvas's end.
      out.size = canvas->stride() * static_cast<std::size_t>(frame.rect.height() - 1) + rowBytes;
    } else {
      blended_.resize(rowBytes * static_cast<std::size_t>(frame.rect.height()));
      out = {blended_.data(), static_cast<int>(rowBytes), blended_.size()};
    }
    const std::span<const std::uint8_t> data = frames_[index];
    if (WebPDecode(data.data(), data.size(), &config) != VP8_STATUS_OK) {
      return Problem{"the WebP's frame " + std::to_string(index + 1) +
                     " cannot be decoded: its image data is broken"};
    }
    // Runs only after a successful decode, so a blending frame with broken data leaves the canvas
    // as it was.
    if (canvas != nullptr && frame.blend) blend(frame, *canvas);
    return std::nullopt;
  }

  // The decoded lines lie end to end in blended_, so the source pointer just runs on, while the
  // target is looked up anew for each line because the canvas may be wider than the frame.
  void blend(const PlacedFrame& frame, RgbaCanvas& canvas) const {
    const std::uint8_t* from = blended_.data();
    for (int y = frame.rect.top; y < frame.rect.bottom; ++y) {
      std::uint8_t* to = canvas.at(frame.rect.left, y);
      for (int x = 0; x < frame.rect.width(); ++x, from += 4, to += 4) blendPixel(from, to);
    }
  }

  std::vector<std::span<const std::uint8_t>> frames_;  // each one's bitstream
  std::vector<std::uint8_t> blended_;                  // a blending frame's own pixels
};

WebPData dataOf(std::span<const std::uint8_t> webp) { return {webp.data(), webp.size()}; }

// The frames as the demuxer places them, and each one's bitstream.
FrameLayout layoutOf(const WebPDemuxer* demuxer,
                     std::vector<std::span<const std::uint8_t>>& bitstreams) {
  FrameLayout layout;
  layout.width = static_cast<int>(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH));
  layout.height = static_cast<int>(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT));
  WebPIterator frame;
  // The demuxer numbers frames from 1. The spans taken in the loop point into the WebP's own
  // bytes, so they stay valid once the iterator and the demuxer are gone.
  if (WebPDemuxGetFrame(demuxer, 1, &frame)) {
    do {
      PlacedFrame placed;
      placed.rect = {frame.x_offset, frame.y_offset, frame.x_offset + frame.width,
                     frame.y_offset + frame.height};
      placed.milliseconds = frame.duration;
      placed.disposal =
          frame.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND ? Disposal::clear : Disposal::keep;
      placed.blend = frame.blend_method == WEBP_MUX_BLEND;
      layout.frames.push_back(placed);
      bitstreams.emplace_back(frame.fragment.bytes, frame.fragment.size);
    } while (WebPDemuxNextFrame(&frame));
    WebPDemuxReleaseIterator(&frame);
  }
  // WebP counts the plays; Chromium repeats one fewer time.
  const std::uint32_t plays = WebPDemuxGetI(demuxer, WEBP_FF_LOOP_COUNT);
  // 0 plays means without end and stays 0, and 3 plays become 2 repeats. For a single play, or a
  // single frame, loopCount keeps its default.
  if (layout.frames.size() > 1 && plays != 1) {
    layout.loopCount = plays == 0 ? 0 : static_cast<int>(plays) - 1;
  }
  return layout;
}

}  // namespace

Outcome<std::unique_ptr<CanvasReader>> openWebp(std::span<const std::uint8_t> webp, Reading reading,
                                                DecodeBudget budget) {
  // Goes first because the demuxer only says that it failed, while the walk can tell which chunk
  // is wrong and where. Only its verdict is used; the layout comes from the demuxer.
  const Outcome<WebpLayout> walked = walkWebp(webp);
  if (!walked) return walked.problem();
  const WebPData data = dataOf(webp);
  const Demuxer demuxer(WebPDemux(&data));
  if (!demuxer) {
    return Problem{
        "the WebP's chunks do not make a WebP that a browser shows (a chunk missing, "
        "repeated or out of place)"};
  }
  std::vector<std::span<const std::uint8_t>> bitstreams;
  FrameLayout layout = layoutOf(demuxer.get(), bitstreams);
  // Not a repeat of the walk's check: a simple still WebP has no VP8X chunk, and its size is first
  // known from the demuxer.
  if (Check problem = canvasSizeProblem("the WebP", layout.width, layout.height)) return *problem;
  if (budget == DecodeBudget::held) {
    if (Check problem = decodeBudgetProblem("the WebP", layout)) return *problem;
  }
  return std::unique_ptr<CanvasReader>(
      std::make_unique<WebpReader>(std::move(layout), std::move(bitstreams), reading));
}

}  // namespace tamrivo::tool
