/*
 * Reads a PNG or APNG in two stages. LayoutReader first walks the chunks once, in file order, and
 * gathers the pixel format, the frames' places and times, and spans of still compressed data;
 * ApngReader then decodes a frame's spans whenever its base class asks for that frame, blending
 * the lines onto the canvas. A still PNG becomes a layout of one frame, so both kinds take the
 * same path. The layout copies no image data, so the file's bytes must stay in place as long as
 * the reader lives. isApng is a separate, lighter scan that builds no layout.
 */
#include "tools/animation/apng_reader.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_order.h"
#include "tools/animation/placed_frames.h"
#include "tools/animation/png_image.h"
#include "tools/foundation/grouped_number.h"

namespace tamrivo::tool {

namespace {

constexpr std::size_t signatureBytes = 8;
constexpr std::size_t chunkFrameBytes = 12;  // length, type, CRC
// PNG limits chunk lengths and image sides alike to 2^31 - 1; header() holds the width and height
// to it too, which lets them fit an int.
constexpr std::uint32_t longestChunk = 0x7FFFFFFF;
constexpr int disposeBackground = 1;
constexpr int disposePrevious = 2;
constexpr int blendSource = 0;
// An fcTL delay with denominator 0 counts in hundredths of a second.
constexpr std::int64_t defaultDenominator = 100;

// A view into the file: `at` is the offset of the length field, so the type stands at `at` + 4.
// `data` leaves out the CRC, but the CRC's four bytes follow it directly, and crcRight reads them
// there.
struct Chunk {
  std::string_view type;
  std::size_t at = 0;
  std::span<const std::uint8_t> data;
};

using ImageData = std::vector<std::span<const std::uint8_t>>;

// placed.frames and frameData run in step, one entry each per frame: frameControl adds to both and
// endAnimation cuts both to the same length. `animation` is set only by an acTL chunk that
// precedes the image data; while it is empty the file counts as a still PNG.
struct ApngLayout {
  FrameLayout placed;
  PngFormat format;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> animation;  // frames and plays
  ImageData defaultImage;
  std::vector<ImageData> frameData;  // a frame's own, beside each placed frame
};

// The PNG's chunks one by one, each whole and with its CRC right.
class ChunkWalk {
 public:
  explicit ChunkWalk(std::span<const std::uint8_t> png) : png_(png) {}

  // The next chunk, whole; its CRC is checked by the caller, which knows
  // whether a browser minds.
  Outcome<Chunk> next() {
    // The walk starts behind the signature, so the caller must have found the signature first;
    // with fewer than 8 bytes this subtraction would wrap round.
    const std::size_t left = png_.size() - at_;
    if (left == 0) return Problem{"the PNG ends early: no IEND chunk"};
    if (left < chunkFrameBytes) {
      return Problem{"the PNG ends early: no IEND chunk, and " + counted(left, "byte") +
                     " at offset " + std::to_string(at_) + " are no whole chunk"};
    }
    const std::uint32_t length = bigEndian32(png_.data() + at_);
    Chunk chunk{std::string_view(reinterpret_cast<const char*>(png_.data() + at_ + 4), 4), at_, {}};
    // `left` is at least 12 here, so the subtraction cannot wrap. With 20 bytes left, a chunk of
    // up to 8 data bytes fits.
    if (length > longestChunk || length > left - chunkFrameBytes) {
      return Problem{nameOf(chunk) + " says " + std::to_string(length) + " bytes, but only " +
                     std::to_string(left - chunkFrameBytes) + " follow"};
    }
    chunk.data = png_.subspan(at_ + 8, length);
    at_ += chunkFrameBytes + length;
    return chunk;
  }

  // The CRC covers the type and the data but not the length, hence two chained calls. Reading four
  // bytes past the data is within the file because next() has made sure of the whole chunk. In an
  // empty chunk the data pointer is still not null, which matters because zlib answers a null
  // buffer with its starting value.
  bool crcRight(const Chunk& chunk) const {
    const std::size_t length = chunk.data.size();
    const std::uint32_t written = bigEndian32(chunk.data.data() + length);
    return crc32(crc32(0, png_.data() + chunk.at + 4, 4), chunk.data.data(),
                 static_cast<uInt>(length)) == written;
  }

  static std::string nameOf(const Chunk& chunk) {
    return "the PNG's " + chunkName(chunk.type) + " chunk at offset " + std::to_string(chunk.at);
  }

 private:
  std::span<const std::uint8_t> png_;
  std::size_t at_ = signatureBytes;
};

bool startsAsPng(std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return png.size() >= signatureBytes &&
         std::equal(signature, signature + signatureBytes, png.begin());
}

std::string frameName(std::size_t index) { return "frame " + std::to_string(index + 1); }

// Reads the chunks of a PNG into its layout, refusing what a browser would
// show nothing of, and leaving out, with a warning, what a browser leaves
// out: the frames from where the file breaks off, or from a frame it cannot
// place, and those beyond the count of acTL.
class LayoutReader {
 public:
  Outcome<ApngLayout> read(std::span<const std::uint8_t> png) {
    if (!startsAsPng(png)) return Problem{"the file is no PNG: it lacks the PNG signature"};
    ChunkWalk walk(png);
    while (!ended_) {
      const Outcome<Chunk> chunk = walk.next();
      if (!chunk) {
        // A break in the file is fatal only while no frame has data. A still PNG has no entries in
        // frameData during the walk, so one that is cut short is refused.
        if (!framesWithData()) return chunk.problem();
        endAnimation(chunk.problem().text + "; a browser shows the frames before it");
        break;
      }
      // IEND stops the walk before its own CRC is looked at, and whatever follows it is not read.
      if (chunk->type == "IEND") break;
      // Chromium uses a frame's data whatever its CRC says.
      if (chunk->type != "fdAT" && !walk.crcRight(*chunk)) {
        return Problem{ChunkWalk::nameOf(*chunk) + " fails its CRC check"};
      }
      if (Check problem = take(*chunk)) return *problem;
    }
    if (Check problem = finish()) return *problem;
    return std::move(layout_);
  }

 private:
  // Frames up to the last one with data of its own.
  std::size_t framesWithData() const {
    // Only empty entries at the end are dropped. With data in frames 1 and 3 but none in 2 and 4
    // the result is 3, and finish() then refuses the gap at frame 2.
    std::size_t frames = layout_.frameData.size();
    while (frames > 0 && layout_.frameData[frames - 1].empty()) --frames;
    return frames;
  }

  // Stops reading: the frames from the one now being read on are left out,
  // unless their data is there.
  void endAnimation(const std::string& warning) {
    // A frame that has received some of its data is kept, even if more was to come. The count is
    // taken before either resize, since it depends on frameData.
    const std::size_t frames = framesWithData();
    layout_.placed.frames.resize(frames);
    layout_.frameData.resize(frames);
    layout_.placed.warnings.push_back(warning);
    // Besides ending the loop in read(), this keeps finish() from adding a second warning about
    // the frame count.
    ended_ = true;
  }

  Check take(const Chunk& chunk) {
    if (!headerRead_ && chunk.type != "IHDR") return Problem{"the PNG does not start with IHDR"};
    // The first other chunk after an IDAT closes the run for good. This has to be settled before
    // the dispatch, so that imageData can refuse an IDAT that comes later.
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
      return Problem{"the PNG has a critical chunk " + chunkName(chunk.type) +
                     " that no browser knows"};
    }
    return std::nullopt;
  }

  Check header(const Chunk& chunk) {
    // The length test comes first because the lines below read up to data[12].
    if (headerRead_ || chunk.data.size() != 13) return Problem{"the PNG's IHDR chunk is malformed"};
    headerRead_ = true;
    const std::uint8_t* data = chunk.data.data();
    const std::uint32_t width = bigEndian32(data);
    const std::uint32_t height = bigEndian32(data + 4);
    PngFormat& format = layout_.format;
    format.bitDepth = data[8];
    format.colourType = data[9];
    format.interlaced = data[12] == 1;
    // These bounds must hold before the sides are cast to int further down.
    if (width == 0 || height == 0 || width > longestChunk || height > longestChunk) {
      return Problem{"the PNG's image of " + sizeText(width, height) +
                     " is not a size a PNG can have"};
    }
    if (Check problem = canvasSizeProblem("the PNG", width, height)) return problem;
    if (!validPngFormat(format.bitDepth, format.colourType) || data[10] != 0 || data[11] != 0 ||
        data[12] > 1) {
      return Problem{"the PNG's IHDR chunk names a format that PNG has not"};
    }
    layout_.placed.width = static_cast<int>(width);
    layout_.placed.height = static_cast<int>(height);
    return std::nullopt;
  }

  Check palette(const Chunk& chunk) {
    const std::size_t entries = chunk.data.size() / 3;
    // Three bytes make an entry, and a palette index has at most 8 bits, hence the limit of 256. A
    // palette after the image data has begun is refused.
    if (chunk.data.size() % 3 != 0 || entries == 0 || entries > 256 || dataSeen_) {
      return Problem{"the PNG's PLTE chunk is malformed"};
    }
    auto& palette = layout_.format.palette;
    palette.clear();
    for (std::size_t i = 0; i < entries; ++i) {
      // Entries start opaque; a later tRNS lowers the alpha of as many as it lists.
      palette.push_back({chunk.data[i * 3], chunk.data[i * 3 + 1], chunk.data[i * 3 + 2], 255});
    }
    return std::nullopt;
  }

  // Browsers skip a malformed tRNS, as libpng does.
  Check transparency(const Chunk& chunk) {
    PngFormat& format = layout_.format;
    const std::uint8_t* data = chunk.data.data();
    if (format.colourType == 3) {
      // A tRNS may list fewer alphas than the palette has entries, and the rest stay at 255. If it
      // comes before PLTE the palette is still empty and nothing is set.
      for (std::size_t i = 0; i < std::min(chunk.data.size(), format.palette.size()); ++i) {
        format.palette[i][3] = data[i];
      }
    } else if (format.colourType == 0 && chunk.data.size() == 2) {
      // A grey image has one sample per pixel, so only the first of the key's three values counts.
      format.transparentKey = {static_cast<std::uint16_t>(bigEndian16(data)), 0, 0};
    } else if (format.colourType == 2 && chunk.data.size() == 6) {
      format.transparentKey = {static_cast<std::uint16_t>(bigEndian16(data)),
                               static_cast<std::uint16_t>(bigEndian16(data + 2)),
                               static_cast<std::uint16_t>(bigEndian16(data + 4))};
    }
    return std::nullopt;
  }

  Check animationControl(const Chunk& chunk) {
    // Browsers show the image as a still picture then, as they show a PNG.
    if (dataSeen_) {
      layout_.placed.warnings.push_back(
          "the PNG's acTL chunk comes after its image data, so a browser shows it as a still "
          "picture");
      return std::nullopt;
    }
    if (chunk.data.size() != 8 || layout_.animation) {
      return Problem{"the PNG's acTL chunk is malformed or repeated"};
    }
    // The values are the number of frames, then the number of plays; loopCount() turns the second
    // into repeats.
    layout_.animation.emplace(bigEndian32(chunk.data.data()), bigEndian32(chunk.data.data() + 4));
    if (layout_.animation->first == 0) return Problem{"the APNG's acTL chunk counts no frames"};
    return std::nullopt;
  }

  // fcTL and fdAT chunks share one count that starts at 0 and has no gaps: an animation may run
  // fcTL 0, fcTL 1, fdAT 2, fdAT 3, fcTL 4. Success also assures the caller of the four bytes that
  // hold the number.
  Check sequence(const Chunk& chunk) {
    if (chunk.data.size() < 4 || bigEndian32(chunk.data.data()) != nextSequence_) {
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
    const std::size_t index = layout_.placed.frames.size();
    // All the promised frames are already there, so this one is extra. The sequence and length
    // tests come earlier, so a malformed extra chunk is refused rather than left out.
    if (index == layout_.animation->first) {
      endAnimation("the APNG's acTL chunk counts " + counted(index, "frame") +
                   ", and it holds more; a browser shows " + (index == 1 ? "that one" : "those"));
      return std::nullopt;
    }
    const std::uint8_t* data = chunk.data.data();
    // In 64 bits the sums left + width and top + height cannot overflow, whatever 32-bit values
    // the file holds.
    const std::int64_t width = bigEndian32(data + 4);
    const std::int64_t height = bigEndian32(data + 8);
    const std::int64_t left = bigEndian32(data + 12);
    const std::int64_t top = bigEndian32(data + 16);
    const std::string name = "the APNG's " + frameName(index);
    const std::string place = placeText(width, height, left, top);
    // Only a later frame that is empty ends the animation. An empty first frame leaves nothing to
    // show and falls through to the refusal below.
    if ((width == 0 || height == 0) && index > 0) {
      endAnimation(name + " is empty (" + place +
                   "); the animation ends before it, as in a browser");
      return std::nullopt;
    }
    if (width == 0 || height == 0 || left + width > layout_.placed.width ||
        top + height > layout_.placed.height) {
      return Problem{name + " (" + place + ") reaches outside the canvas"};
    }
    // Just one fcTL may stand before the IDAT chunks, and it describes the default image; the next
    // test therefore wants it to cover the whole canvas.
    if (!dataSeen_ && index > 0) {
      return Problem{"the APNG has a second fcTL chunk before its image data"};
    }
    if (!dataSeen_ && (left != 0 || top != 0 || width != layout_.placed.width ||
                       height != layout_.placed.height)) {
      return Problem{name + " is the default image but does not cover the canvas"};
    }
    PlacedFrame frame;
    frame.rect = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + width),
                  static_cast<int>(top + height)};
    const std::int64_t numerator = bigEndian16(data + 20);
    const std::int64_t denominator =
        bigEndian16(data + 22) == 0 ? defaultDenominator : bigEndian16(data + 22);
    // The delay is a fraction of a second, rounded to the nearest millisecond: 1/30 gives (1000 +
    // 15) / 30 = 33, and 5/0, read as 5/100, gives (5000 + 50) / 100 = 50.
    frame.milliseconds = (numerator * 1000 + denominator / 2) / denominator;
    const int dispose = data[24];
    const int blend = data[25];
    if (dispose > disposePrevious || blend > 1) {
      return Problem{name + " has an unknown disposal or blend operation"};
    }
    // The first frame has no picture before it to go back to.
    if (dispose == disposePrevious && index > 0) frame.disposal = Disposal::restore;
    // Clearing stands in for going back where the first frame asks for that.
    if (dispose == disposeBackground || (dispose == disposePrevious && index == 0)) {
      frame.disposal = Disposal::clear;
    }
    frame.blend = blend != blendSource;
    // An fcTL ahead of the image data makes the default image the first frame, and imageData then
    // files each IDAT under that frame too. Without one, the default image takes no part in the
    // animation.
    defaultIsFrame_ = defaultIsFrame_ || (!dataSeen_ && index == 0);
    layout_.placed.frames.push_back(frame);
    // The matching empty entry must be added with the frame, because fdAT chunks go to the last
    // entry.
    layout_.frameData.emplace_back();
    return std::nullopt;
  }

  Check imageData(const Chunk& chunk) {
    if (imageDataEnded_) return Problem{"the PNG's IDAT chunks are not one run"};
    dataSeen_ = true;
    // Kept even when no frame uses it: finish() needs it to tell that there was an IDAT, and to
    // build the single frame of a still PNG.
    layout_.defaultImage.push_back(chunk.data);
    if (defaultIsFrame_) layout_.frameData.front().push_back(chunk.data);
    return std::nullopt;
  }

  Check frameData(const Chunk& chunk) {
    if (!layout_.animation) return std::nullopt;
    if (Check problem = sequence(chunk)) return problem;
    // An fdAT needs an fcTL of its own before it. If the only frame so far is the default image,
    // its data comes from IDAT, and an fdAT cannot add to it.
    if (!dataSeen_ || layout_.frameData.empty() ||
        (defaultIsFrame_ && layout_.frameData.size() == 1)) {
      return Problem{"the APNG's fdAT chunk at offset " + std::to_string(chunk.at) +
                     " belongs to no frame"};
    }
    // The first four bytes are the sequence number; what follows is the next piece of the frame's
    // compressed data.
    layout_.frameData.back().push_back(chunk.data.subspan(4));
    return std::nullopt;
  }

  Check finish() {
    if (!headerRead_) return Problem{"the PNG has no IHDR chunk"};
    if (layout_.defaultImage.empty()) return Problem{"the PNG has no image data (IDAT)"};
    if (layout_.format.colourType == 3 && layout_.format.palette.empty()) {
      return Problem{"the PNG's colours come from a palette, and it has no PLTE chunk"};
    }
    FrameLayout& placed = layout_.placed;
    // A still PNG gets one frame over the whole canvas, with the default image as its data and no
    // loop count.
    if (!layout_.animation) {
      PlacedFrame whole;
      whole.rect = {0, 0, placed.width, placed.height};
      placed.frames.assign(1, whole);
      layout_.frameData.assign(1, layout_.defaultImage);
      return std::nullopt;
    }
    const std::size_t held = placed.frames.size();
    // Too few frames only earn a warning, and only where the walk reached IEND; an animation ended
    // early has been warned of already.
    if (!ended_ && held < layout_.animation->first) {
      placed.warnings.push_back("the APNG's acTL chunk counts " +
                                counted(layout_.animation->first, "frame") + ", and it holds " +
                                grouped(held) + "; a browser shows " +
                                (held == 1 ? "that one" : "those"));
    }
    if (held == 0) return Problem{"the APNG has no frames"};
    // After an early end the empty frames at the tail are gone, so this finds a gap between frames
    // or, in a file that reached IEND, a last frame without data.
    for (std::size_t i = 0; i < held; ++i) {
      if (layout_.frameData[i].empty()) {
        return Problem{"the APNG's " + frameName(i) + " has no image data"};
      }
    }
    placed.loopCount = loopCount();
    return std::nullopt;
  }

  // APNG counts the plays; browsers repeat one fewer time.
  std::optional<int> loopCount() const {
    const std::uint32_t plays = layout_.animation->second;
    // An empty result means that the animation does not repeat, while 0 means that it repeats
    // without end. Three plays give 2 repeats; the cap is the largest number that 16 bits hold.
    if (layout_.placed.frames.size() < 2 || plays == 1) return std::nullopt;
    return plays == 0 ? 0 : static_cast<int>(std::min<std::uint32_t>(plays - 1, 65535));
  }

  ApngLayout layout_;
  bool headerRead_ = false;
  bool dataSeen_ = false;
  bool imageDataEnded_ = false;
  bool defaultIsFrame_ = false;
  bool ended_ = false;
  // The number that the next fcTL or fdAT must carry.
  std::uint32_t nextSequence_ = 0;
};

// Porter-Duff over, in straight alpha.
void over(const std::uint8_t* from, std::uint8_t* to) {
  const std::uint32_t alpha = from[3];
  // What the lower pixel still contributes. It is at most 255 - alpha, so the total fits a byte.
  // The total is the divisor below, so the two alphas must not both be 0; the caller skips source
  // pixels of alpha 0.
  const std::uint32_t under = to[3] * (255 - alpha) / 255;
  const std::uint32_t total = alpha + under;
  for (int c = 0; c < 3; ++c) {
    // Each colour is weighted by its share of the total, and half the total is added to round. Red
    // 200 at alpha 128 over an opaque 100: under is 127, total 255, and (25600 + 12700 + 127) /
    // 255 = 150.
    to[c] = static_cast<std::uint8_t>((from[c] * alpha + to[c] * under + total / 2) / total);
  }
  to[3] = static_cast<std::uint8_t>(total);
}

// Hands the placed frames to its base and keeps the format and the compressed spans, where
// frameData_ has the same index as layout().frames.
class ApngReader : public PlacedFrameReader {
 public:
  ApngReader(ApngLayout layout, Reading reading)
      : PlacedFrameReader(std::move(layout.placed), reading),
        format_(std::move(layout.format)),
        frameData_(std::move(layout.frameData)) {}

 private:
  // Each line goes straight onto the canvas: no frame is held whole.
  Check decodeFrame(std::size_t index, RgbaCanvas* canvas) override {
    const PlacedFrame& frame = layout().frames[index];
    PngLines lines;
    // Without a canvas `lines` stays empty: the image is still decoded, so its problems are found,
    // but nothing is drawn.
    if (canvas != nullptr) {
      lines = [&frame, canvas](int y, int x0, int dx, std::span<const std::uint8_t> rgba) {
        std::uint8_t* to = canvas->at(frame.rect.left + x0, frame.rect.top + y);
        // A line of an interlaced pass holds only some of the columns: with x0 4 and dx 8, its
        // pixels land on columns 4, 12 and 20 of the frame. The source is packed, so it moves 4
        // bytes while the target moves 4 * dx.
        for (std::size_t at = 0; at < rgba.size(); at += 4, to += 4 * dx) {
          const std::uint8_t* from = rgba.data() + at;
          // Without blending, the pixel replaces the canvas's with its alpha, even where it is
          // transparent. An opaque pixel gives the same result either way, so it is copied without
          // the arithmetic.
          if (!frame.blend || from[3] == 255) {
            std::copy_n(from, 4, to);
          } else if (from[3] != 0) {
            over(from, to);
          }
        }
      };
    }
    return decodePngImage(format_, frame.rect.width(), frame.rect.height(), frameData_[index],
                          frameName(index), lines);
  }

  PngFormat format_;
  std::vector<ImageData> frameData_;
};

}  // namespace

Outcome<std::unique_ptr<CanvasReader>> openApng(std::span<const std::uint8_t> png, Reading reading,
                                                DecodeBudget budget) {
  Outcome<ApngLayout> layout = LayoutReader().read(png);
  if (!layout) return layout.problem();
  const std::string name = layout->animation ? "the APNG" : "the PNG";
  // The budget is applied once the layout is known but before any frame is decoded; other budgets
  // skip it.
  if (budget == DecodeBudget::held) {
    if (Check problem = decodeBudgetProblem(name, layout->placed)) return *problem;
  }
  return std::unique_ptr<CanvasReader>(std::make_unique<ApngReader>(std::move(*layout), reading));
}

bool isApng(std::span<const std::uint8_t> png) {
  if (!startsAsPng(png)) return false;
  // `at` moves on only by a chunk that fits in what is left, so the subtraction never wraps.
  for (std::size_t at = signatureBytes; png.size() - at >= chunkFrameBytes;) {
    const std::string_view type(reinterpret_cast<const char*>(png.data() + at + 4), 4);
    if (type == "acTL") return true;
    // An acTL after the image data does not count, the same rule as in animationControl.
    if (type == "IDAT") return false;
    const std::uint64_t length = bigEndian32(png.data() + at);
    // The chunk runs past the bytes given, so no later chunk can be reached. With only the start
    // of a file, an acTL beyond that start goes unseen and the answer is false.
    if (length > png.size() - at - chunkFrameBytes) return false;
    at += chunkFrameBytes + static_cast<std::size_t>(length);
  }
  return false;
}

}  // namespace tamrivo::tool
