#include "tools/animation/apng_reader.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tools/animation/png_image.h"
#include "tools/convert/gif_reader.h"

namespace tamrivo::tool {

namespace {

constexpr std::size_t signatureBytes = 8;
constexpr std::size_t chunkFrameBytes = 12;  // length, type, CRC
constexpr std::uint32_t longestChunk = 0x7FFFFFFF;
constexpr int disposeNone = 0;
constexpr int disposeBackground = 1;
constexpr int disposePrevious = 2;
constexpr int blendSource = 0;
constexpr std::int64_t defaultDenominator = 100;

std::uint32_t be32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}
int be16(const std::uint8_t* at) { return at[0] << 8 | at[1]; }

struct Chunk {
  std::string_view type;
  std::size_t at = 0;
  std::span<const std::uint8_t> data;
};

struct ApngFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::int64_t milliseconds = 0;
  int dispose = disposeNone;
  int blend = blendSource;
  std::vector<std::span<const std::uint8_t>> data;
};

struct ApngLayout {
  int width = 0;
  int height = 0;
  PngFormat format;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> animation;  // frames and plays
  std::vector<std::span<const std::uint8_t>> defaultImage;
  std::vector<ApngFrame> frames;
};

// The PNG's chunks one by one, each whole and with its CRC right.
class ChunkWalk {
 public:
  explicit ChunkWalk(std::span<const std::uint8_t> png) : png_(png) {}

  Outcome<Chunk> next() {
    const std::size_t left = png_.size() - at_;
    if (left < chunkFrameBytes) {
      return Problem{"the PNG ends early: no IEND chunk, and " + std::to_string(left) +
                     " bytes at offset " + std::to_string(at_) + " are no whole chunk"};
    }
    const std::uint32_t length = be32(png_.data() + at_);
    Chunk chunk{std::string_view(reinterpret_cast<const char*>(png_.data() + at_ + 4), 4), at_, {}};
    const std::string name =
        "the PNG's " + printable(chunk.type) + " chunk at offset " + std::to_string(at_);
    if (length > longestChunk || length > left - chunkFrameBytes) {
      return Problem{name + " says " + std::to_string(length) + " bytes, but only " +
                     std::to_string(left - chunkFrameBytes) + " follow"};
    }
    chunk.data = png_.subspan(at_ + 8, length);
    const std::uint32_t written = be32(chunk.data.data() + length);
    const uLong computed = crc32(crc32(0, png_.data() + at_ + 4, 4), chunk.data.data(), length);
    if (computed != written) return Problem{name + " fails its CRC check"};
    at_ += chunkFrameBytes + length;
    return chunk;
  }

 private:
  static std::string printable(std::string_view type) {
    std::string text;
    for (const char c : type) text += (c >= 0x20 && c < 0x7F) ? c : '?';
    return text;
  }

  std::span<const std::uint8_t> png_;
  std::size_t at_ = signatureBytes;
};

bool startsAsPng(std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return png.size() >= signatureBytes &&
         std::equal(signature, signature + signatureBytes, png.begin());
}

std::string frameName(std::size_t index) { return "frame " + std::to_string(index + 1); }

// Reads the chunks of a PNG into its layout, refusing what a browser would.
class LayoutReader {
 public:
  Outcome<ApngLayout> read(std::span<const std::uint8_t> png) {
    if (!startsAsPng(png)) return Problem{"the file is no PNG: it lacks the PNG signature"};
    ChunkWalk walk(png);
    for (;;) {
      const Outcome<Chunk> chunk = walk.next();
      if (!chunk) return chunk.problem();
      if (chunk->type == "IEND") break;
      if (Check problem = take(*chunk)) return *problem;
    }
    if (Check problem = finish()) return *problem;
    return std::move(layout_);
  }

 private:
  Check take(const Chunk& chunk) {
    if (!headerRead_ && chunk.type != "IHDR") return Problem{"the PNG does not start with IHDR"};
    imageDataEnded_ = imageDataEnded_ || (dataSeen_ && chunk.type != "IDAT");
    if (chunk.type == "IHDR") return header(chunk);
    if (chunk.type == "PLTE") return palette(chunk);
    if (chunk.type == "tRNS") return transparency(chunk);
    if (chunk.type == "acTL") return animationControl(chunk);
    if (chunk.type == "fcTL") return frameControl(chunk);
    if (chunk.type == "IDAT") return imageData(chunk);
    if (chunk.type == "fdAT") return frameData(chunk);
    // Ancillary chunks (a lower-case first letter) are safe to skip.
    if ((chunk.type[0] & 0x20) == 0) {
      return Problem{"the PNG has a critical chunk " + std::string(chunk.type) +
                     " that no browser knows"};
    }
    return std::nullopt;
  }

  Check header(const Chunk& chunk) {
    if (headerRead_ || chunk.data.size() != 13) return Problem{"the PNG's IHDR chunk is malformed"};
    headerRead_ = true;
    const std::uint8_t* data = chunk.data.data();
    const std::uint32_t width = be32(data);
    const std::uint32_t height = be32(data + 4);
    PngFormat& format = layout_.format;
    format.bitDepth = data[8];
    format.colourType = data[9];
    format.interlaced = data[12] == 1;
    if (width == 0 || height == 0 || width > longestChunk || height > longestChunk) {
      return Problem{"the PNG's image of " + std::to_string(width) + "x" + std::to_string(height) +
                     " is not a size a PNG can have"};
    }
    if (std::int64_t{width} * height > largestPicture) {
      return Problem{"the PNG's canvas of " + std::to_string(width) + "x" + std::to_string(height) +
                     " is larger than " + std::to_string(largestPicture) +
                     " pixels, more than a player can show"};
    }
    if (!validPngFormat(format.bitDepth, format.colourType) || data[10] != 0 || data[11] != 0 ||
        data[12] > 1) {
      return Problem{"the PNG's IHDR chunk names a format that PNG has not"};
    }
    layout_.width = static_cast<int>(width);
    layout_.height = static_cast<int>(height);
    return std::nullopt;
  }

  Check palette(const Chunk& chunk) {
    const std::size_t entries = chunk.data.size() / 3;
    if (chunk.data.size() % 3 != 0 || entries == 0 || entries > 256 || dataSeen_) {
      return Problem{"the PNG's PLTE chunk is malformed"};
    }
    auto& palette = layout_.format.palette;
    palette.clear();
    for (std::size_t i = 0; i < entries; ++i) {
      palette.push_back({chunk.data[i * 3], chunk.data[i * 3 + 1], chunk.data[i * 3 + 2], 255});
    }
    return std::nullopt;
  }

  // Browsers skip a malformed tRNS, as libpng does.
  Check transparency(const Chunk& chunk) {
    PngFormat& format = layout_.format;
    const std::uint8_t* data = chunk.data.data();
    if (format.colourType == 3) {
      for (std::size_t i = 0; i < std::min(chunk.data.size(), format.palette.size()); ++i) {
        format.palette[i][3] = data[i];
      }
    } else if (format.colourType == 0 && chunk.data.size() == 2) {
      format.transparentKey = {static_cast<std::uint16_t>(be16(data)), 0, 0};
    } else if (format.colourType == 2 && chunk.data.size() == 6) {
      format.transparentKey = {static_cast<std::uint16_t>(be16(data)),
                               static_cast<std::uint16_t>(be16(data + 2)),
                               static_cast<std::uint16_t>(be16(data + 4))};
    }
    return std::nullopt;
  }

  Check animationControl(const Chunk& chunk) {
    if (chunk.data.size() != 8 || layout_.animation || dataSeen_) {
      return Problem{"the PNG's acTL chunk is malformed or comes after the image data"};
    }
    layout_.animation.emplace(be32(chunk.data.data()), be32(chunk.data.data() + 4));
    if (layout_.animation->first == 0) return Problem{"the APNG's acTL chunk counts no frames"};
    return std::nullopt;
  }

  Check sequence(const Chunk& chunk) {
    if (chunk.data.size() < 4 || be32(chunk.data.data()) != nextSequence_) {
      return Problem{"the APNG's " + std::string(chunk.type) + " chunk at offset " +
                     std::to_string(chunk.at) + " is out of sequence"};
    }
    ++nextSequence_;
    return std::nullopt;
  }

  Check frameControl(const Chunk& chunk) {
    if (!layout_.animation) return std::nullopt;  // a still PNG: browsers ignore it
    if (Check problem = sequence(chunk)) return problem;
    if (chunk.data.size() != 26) return Problem{"the APNG's fcTL chunk is malformed"};
    const std::uint8_t* data = chunk.data.data();
    ApngFrame frame;
    const std::int64_t width = be32(data + 4);
    const std::int64_t height = be32(data + 8);
    const std::int64_t left = be32(data + 12);
    const std::int64_t top = be32(data + 16);
    const std::string name = "the APNG's " + frameName(layout_.frames.size());
    if (width == 0 || height == 0 || left + width > layout_.width ||
        top + height > layout_.height) {
      return Problem{name + " (" + std::to_string(width) + "x" + std::to_string(height) + " at " +
                     std::to_string(left) + "," + std::to_string(top) +
                     ") reaches outside the canvas"};
    }
    if (!dataSeen_ && !layout_.frames.empty()) {
      return Problem{"the APNG has a second fcTL chunk before its image data"};
    }
    if (!dataSeen_ &&
        (left != 0 || top != 0 || width != layout_.width || height != layout_.height)) {
      return Problem{name + " is the default image but does not cover the canvas"};
    }
    frame.left = static_cast<int>(left);
    frame.top = static_cast<int>(top);
    frame.width = static_cast<int>(width);
    frame.height = static_cast<int>(height);
    const std::int64_t numerator = be16(data + 20);
    const std::int64_t denominator = be16(data + 22) == 0 ? defaultDenominator : be16(data + 22);
    frame.milliseconds = (numerator * 1000 + denominator / 2) / denominator;
    frame.dispose = data[24];
    frame.blend = data[25];
    if (frame.dispose > disposePrevious || frame.blend > 1) {
      return Problem{name + " has an unknown disposal or blend operation"};
    }
    if (layout_.frames.empty() && frame.dispose == disposePrevious) {
      frame.dispose = disposeBackground;
    }
    defaultIsFrame_ = defaultIsFrame_ || (!dataSeen_ && layout_.frames.empty());
    layout_.frames.push_back(std::move(frame));
    return std::nullopt;
  }

  Check imageData(const Chunk& chunk) {
    if (imageDataEnded_) return Problem{"the PNG's IDAT chunks are not one run"};
    dataSeen_ = true;
    layout_.defaultImage.push_back(chunk.data);
    return std::nullopt;
  }

  Check frameData(const Chunk& chunk) {
    if (!layout_.animation) return std::nullopt;
    if (Check problem = sequence(chunk)) return problem;
    if (!dataSeen_ || layout_.frames.empty() || (defaultIsFrame_ && layout_.frames.size() == 1)) {
      return Problem{"the APNG's fdAT chunk at offset " + std::to_string(chunk.at) +
                     " belongs to no frame"};
    }
    layout_.frames.back().data.push_back(chunk.data.subspan(4));
    return std::nullopt;
  }

  Check finish() {
    if (!headerRead_) return Problem{"the PNG has no IHDR chunk"};
    if (layout_.defaultImage.empty()) return Problem{"the PNG has no image data (IDAT)"};
    if (layout_.format.colourType == 3 && layout_.format.palette.empty()) {
      return Problem{"the PNG's colours come from a palette, and it has no PLTE chunk"};
    }
    if (!layout_.animation) {
      layout_.frames.assign(1, ApngFrame{0, 0, layout_.width, layout_.height, 0, disposeNone,
                                         blendSource, layout_.defaultImage});
      return std::nullopt;
    }
    if (defaultIsFrame_) layout_.frames.front().data = layout_.defaultImage;
    if (layout_.frames.size() != layout_.animation->first) {
      return Problem{"the APNG's acTL chunk counts " + std::to_string(layout_.animation->first) +
                     " frames, and it holds " + std::to_string(layout_.frames.size())};
    }
    for (std::size_t i = 0; i < layout_.frames.size(); ++i) {
      if (layout_.frames[i].data.empty()) {
        return Problem{"the APNG's " + frameName(i) + " has no image data"};
      }
    }
    return std::nullopt;
  }

  ApngLayout layout_;
  bool headerRead_ = false;
  bool dataSeen_ = false;
  bool imageDataEnded_ = false;
  bool defaultIsFrame_ = false;
  std::uint32_t nextSequence_ = 0;
};

class ApngReader : public CanvasReader {
 public:
  explicit ApngReader(ApngLayout layout)
      : layout_(std::move(layout)),
        canvas_(static_cast<std::size_t>(layout_.width) * layout_.height * 4, 0) {
    for (const ApngFrame& frame : layout_.frames) durations_.push_back(frame.milliseconds);
  }

  int width() const override { return layout_.width; }
  int height() const override { return layout_.height; }
  const std::vector<std::int64_t>& durations() const override { return durations_; }
  // APNG counts the plays; browsers repeat one fewer time.
  std::optional<int> loopCount() const override {
    if (!layout_.animation || layout_.frames.size() < 2 || layout_.animation->second == 1) {
      return std::nullopt;
    }
    const std::uint32_t plays = layout_.animation->second;
    return plays == 0 ? 0 : static_cast<int>(std::min<std::uint32_t>(plays - 1, 65535));
  }

  bool next(CanvasFrame& out) override {
    if (problem_ || shown_ == layout_.frames.size()) return false;
    if (shown_ > 0) dispose(layout_.frames[shown_ - 1]);
    const ApngFrame& frame = layout_.frames[shown_];
    problem_ = decodePngImage(layout_.format, frame.width, frame.height, frame.data,
                              frameName(shown_), pixels_);
    if (problem_) return false;
    if (frame.dispose == disposePrevious) saved_ = canvas_;
    draw(frame);
    ++shown_;
    out.rgba = canvas_;
    out.milliseconds = frame.milliseconds;
    return true;
  }
  const Check& problem() const override { return problem_; }
  void restart() override {
    std::fill(canvas_.begin(), canvas_.end(), 0);
    problem_.reset();
    shown_ = 0;
  }

 private:
  std::uint8_t* at(int x, int y) {
    return canvas_.data() + (static_cast<std::size_t>(y) * layout_.width + x) * 4;
  }

  void dispose(const ApngFrame& frame) {
    if (frame.dispose == disposeNone) return;
    for (int y = frame.top; y < frame.top + frame.height; ++y) {
      const std::size_t start = (static_cast<std::size_t>(y) * layout_.width + frame.left) * 4;
      const std::size_t bytes = static_cast<std::size_t>(frame.width) * 4;
      if (frame.dispose == disposeBackground) {
        std::fill_n(canvas_.begin() + static_cast<std::ptrdiff_t>(start), bytes, 0);
      } else {
        std::copy_n(saved_.begin() + static_cast<std::ptrdiff_t>(start), bytes,
                    canvas_.begin() + static_cast<std::ptrdiff_t>(start));
      }
    }
  }

  void draw(const ApngFrame& frame) {
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const std::uint8_t* from =
            pixels_.data() + (static_cast<std::size_t>(y) * frame.width + x) * 4;
        std::uint8_t* to = at(frame.left + x, frame.top + y);
        if (frame.blend == blendSource || from[3] == 255) {
          std::copy_n(from, 4, to);
        } else if (from[3] != 0) {
          over(from, to);
        }
      }
    }
  }

  // Porter-Duff over, in straight alpha.
  static void over(const std::uint8_t* from, std::uint8_t* to) {
    const std::uint32_t alpha = from[3];
    const std::uint32_t under = to[3] * (255 - alpha) / 255;
    const std::uint32_t total = alpha + under;
    for (int c = 0; c < 3; ++c) {
      to[c] = static_cast<std::uint8_t>((from[c] * alpha + to[c] * under + total / 2) / total);
    }
    to[3] = static_cast<std::uint8_t>(total);
  }

  ApngLayout layout_;
  std::vector<std::int64_t> durations_;
  std::vector<std::uint8_t> canvas_;
  std::vector<std::uint8_t> saved_;
  std::vector<std::uint8_t> pixels_;
  std::size_t shown_ = 0;
  Check problem_;
};

}  // namespace

Outcome<std::unique_ptr<CanvasReader>> openApng(std::span<const std::uint8_t> png) {
  Outcome<ApngLayout> layout = LayoutReader().read(png);
  if (!layout) return layout.problem();
  return std::unique_ptr<CanvasReader>(std::make_unique<ApngReader>(std::move(*layout)));
}

bool isApng(std::span<const std::uint8_t> png) {
  if (!startsAsPng(png)) return false;
  for (std::size_t at = signatureBytes; png.size() - at >= chunkFrameBytes;) {
    const std::string_view type(reinterpret_cast<const char*>(png.data() + at + 4), 4);
    if (type == "acTL") return true;
    if (type == "IDAT") return false;
    const std::uint64_t length = be32(png.data() + at);
    if (length > png.size() - at - chunkFrameBytes) return false;
    at += chunkFrameBytes + static_cast<std::size_t>(length);
  }
  return false;
}

}  // namespace tamrivo::tool
