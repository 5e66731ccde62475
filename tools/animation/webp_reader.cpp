#include "tools/animation/webp_reader.h"

#include <webp/demux.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/convert/gif_reader.h"

namespace tamrivo::tool {

namespace {

constexpr std::size_t riffHeaderBytes = 12;
constexpr std::size_t chunkHeaderBytes = 8;
constexpr std::size_t canvasChunkBytes = 10;  // VP8X: flags, reserved, width and height
constexpr std::size_t frameHeadBytes = 16;    // ANMF: place, size, duration, flags

std::uint32_t le24(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0] | at[1] << 8 | at[2] << 16);
}
std::uint32_t le32(const std::uint8_t* at) {
  return le24(at) | static_cast<std::uint32_t>(at[3]) << 24;
}

struct Chunk {
  std::string_view name;
  std::size_t at = 0;  // the header's offset
  std::span<const std::uint8_t> data;
};

std::string sizeText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// The WebP's chunks one by one, each checked to lie within the RIFF data.
class ChunkWalk {
 public:
  ChunkWalk(std::span<const std::uint8_t> webp, std::size_t end) : webp_(webp), end_(end) {}

  // The next chunk, none at the end, or the problem with it.
  Outcome<std::optional<Chunk>> next() {
    if (at_ >= end_) return std::optional<Chunk>{};
    if (end_ - at_ < chunkHeaderBytes) {
      return Problem{"the WebP ends inside the header of the chunk at offset " +
                     std::to_string(at_)};
    }
    Chunk chunk{std::string_view(reinterpret_cast<const char*>(webp_.data() + at_), 4), at_, {}};
    const std::uint64_t size = le32(webp_.data() + at_ + 4);
    const std::size_t start = at_ + chunkHeaderBytes;
    if (size > end_ - start) {
      return Problem{"the WebP's " + std::string(chunk.name) + " chunk at offset " +
                     std::to_string(at_) + " says " + std::to_string(size) + " bytes, but only " +
                     std::to_string(end_ - start) + " follow"};
    }
    chunk.data = webp_.subspan(start, static_cast<std::size_t>(size));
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

Check frameProblem(const Chunk& chunk, const WebpLayout& layout) {
  if (chunk.data.size() < frameHeadBytes) {
    return Problem{"the WebP's ANMF chunk at offset " + std::to_string(chunk.at) +
                   " is too short for a frame's head"};
  }
  const std::uint8_t* head = chunk.data.data();
  const std::int64_t left = std::int64_t{le24(head)} * 2;
  const std::int64_t top = std::int64_t{le24(head + 3)} * 2;
  const std::int64_t width = std::int64_t{le24(head + 6)} + 1;
  const std::int64_t height = std::int64_t{le24(head + 9)} + 1;
  if (!layout.canvas || left + width > layout.canvas->first ||
      top + height > layout.canvas->second) {
    return Problem{"the WebP's frame " + std::to_string(layout.frames + 1) + " (" +
                   sizeText(width, height) + " at " + std::to_string(left) + "," +
                   std::to_string(top) + ") reaches outside the canvas"};
  }
  return std::nullopt;
}

Outcome<WebpLayout> walkWebp(std::span<const std::uint8_t> webp) {
  if (webp.size() < riffHeaderBytes ||
      std::string_view(reinterpret_cast<const char*>(webp.data()), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<const char*>(webp.data()) + 8, 4) != "WEBP") {
    return Problem{"the file is no WebP: it does not start with a RIFF header of WEBP"};
  }
  const std::uint64_t riffEnd = std::uint64_t{le32(webp.data() + 4)} + chunkHeaderBytes;
  if (riffEnd > webp.size()) {
    return Problem{"the WebP ends early: its RIFF header counts " + std::to_string(riffEnd) +
                   " bytes, and the file holds " + std::to_string(webp.size())};
  }
  WebpLayout layout;
  ChunkWalk walk(webp, static_cast<std::size_t>(riffEnd));
  for (;;) {
    Outcome<std::optional<Chunk>> read = walk.next();
    if (!read) return read.problem();
    if (!*read) break;
    const Chunk& chunk = **read;
    if (chunk.name == "VP8X" && chunk.data.size() >= canvasChunkBytes) {
      layout.animated = (chunk.data[0] & 0x02) != 0;
      layout.canvas.emplace(le24(chunk.data.data() + 4) + 1, le24(chunk.data.data() + 7) + 1);
    } else if (chunk.name == "ANMF") {
      if (Check problem = frameProblem(chunk, layout)) return *problem;
      ++layout.frames;
    } else if (chunk.name == "VP8 " || chunk.name == "VP8L") {
      ++layout.frames;
    }
  }
  if (layout.frames == 0) return Problem{"the WebP has no frames"};
  return layout;
}

struct DemuxDeleter {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};
struct DecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

class WebpReader : public CanvasReader {
 public:
  WebpReader(WebPAnimDecoder* decoder, const WebPAnimInfo& info) : decoder_(decoder), info_(info) {
    const WebPDemuxer* demuxer = WebPAnimDecoderGetDemuxer(decoder);
    WebPIterator frame;
    if (WebPDemuxGetFrame(demuxer, 1, &frame)) {
      do {
        durations_.push_back(frame.duration);
      } while (WebPDemuxNextFrame(&frame));
      WebPDemuxReleaseIterator(&frame);
    }
  }

  int width() const override { return static_cast<int>(info_.canvas_width); }
  int height() const override { return static_cast<int>(info_.canvas_height); }
  const std::vector<std::int64_t>& durations() const override { return durations_; }
  // WebP counts the plays; Chromium repeats one fewer time.
  std::optional<int> loopCount() const override {
    if (info_.frame_count < 2 || info_.loop_count == 1) return std::nullopt;
    return info_.loop_count == 0 ? 0 : static_cast<int>(info_.loop_count) - 1;
  }
  bool next(CanvasFrame& frame) override {
    if (problem_ || !WebPAnimDecoderHasMoreFrames(decoder_.get())) return false;
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder_.get(), &canvas, &timestamp)) {
      problem_ = Problem{"the WebP's frame " + std::to_string(decoded_ + 1) +
                         " cannot be decoded: its image data is broken"};
      return false;
    }
    ++decoded_;
    frame.rgba = {canvas, static_cast<std::size_t>(width()) * height() * 4};
    frame.milliseconds = timestamp - lastTimestamp_;
    lastTimestamp_ = timestamp;
    return true;
  }
  const Check& problem() const override { return problem_; }
  void restart() override {
    WebPAnimDecoderReset(decoder_.get());
    problem_.reset();
    decoded_ = 0;
    lastTimestamp_ = 0;
  }

 private:
  std::unique_ptr<WebPAnimDecoder, DecoderDeleter> decoder_;
  WebPAnimInfo info_;
  std::vector<std::int64_t> durations_;
  Check problem_;
  int decoded_ = 0;
  std::int64_t lastTimestamp_ = 0;
};

WebPData dataOf(std::span<const std::uint8_t> webp) { return {webp.data(), webp.size()}; }

}  // namespace

Check webpProblem(std::span<const std::uint8_t> webp) {
  const Outcome<WebpLayout> layout = walkWebp(webp);
  if (!layout) return layout.problem();
  const WebPData data = dataOf(webp);
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demuxer(WebPDemux(&data));
  if (!demuxer) {
    return Problem{
        "the WebP's chunks do not make a WebP that a browser shows (a chunk missing, "
        "repeated or out of place)"};
  }
  const std::int64_t width = WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH);
  const std::int64_t height = WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT);
  if (width * height > largestPicture) {
    return Problem{"the WebP's canvas of " + sizeText(width, height) + " is larger than " +
                   std::to_string(largestPicture) + " pixels, more than a player can show"};
  }
  return std::nullopt;
}

Outcome<std::unique_ptr<CanvasReader>> openWebp(std::span<const std::uint8_t> webp) {
  if (Check problem = webpProblem(webp)) return *problem;
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return Problem{"libwebp is not the version built for"};
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data = dataOf(webp);
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return Problem{"the WebP cannot be read: no memory for its canvas"};
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder, &info)) {
    WebPAnimDecoderDelete(decoder);
    return Problem{"the WebP cannot be read"};
  }
  return std::unique_ptr<CanvasReader>(std::make_unique<WebpReader>(decoder, info));
}

}  // namespace tamrivo::tool
