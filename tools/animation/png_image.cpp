/*
 * Decodes the compressed image data of a PNG picture, or of one frame, into lines of RGBA pixels.
 * decodePngImage goes through the passes, one for a plain image and seven for an interlaced one,
 * and for each line has PartsInflater fill it from the zlib stream, unfilter undo its filter
 * against the line above, and PixelConverter turn its samples into RGBA for the caller's `lines`.
 * Only two lines are held at a time, so they must be taken in stream order. With no `lines` the
 * data is still inflated and unfiltered, which finds the same errors without making pixels.
 */
#include "tools/animation/png_image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/byte_order.h"

namespace tamrivo::tool {

namespace {

constexpr int greyType = 0;
constexpr int rgbType = 2;
constexpr int paletteType = 3;
constexpr int greyAlphaType = 4;
constexpr int rgbaType = 6;

int channelsOf(int colourType) {
  switch (colourType) {
    case rgbType:
      return 3;
    case greyAlphaType:
      return 2;
    case rgbaType:
      return 4;
    // Grey and palette images have one sample a pixel, a palette's being an index.
    default:
      return 1;
  }
}

// Where each Adam7 pass starts and how it steps; one pass for a plain image.
struct Pass {
  int x0, y0, dx, dy;
};
constexpr Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass wholeImage[] = {{0, 0, 1, 1}};

// Counts the positions start, start + step and so on that lie below `size`, rounding up: size 10,
// start 1, step 2 gives (10 - 1 + 1) / 2 = 5, and size 4 with start 4 gives 0.
int passSize(int size, int start, int step) {
  return size <= start ? 0 : (size - start + step - 1) / step;
}

// A line is padded to a whole byte: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
std::size_t rowBytes(int width, int bitsPerPixel) {
  return (static_cast<std::size_t>(width) * bitsPerPixel + 7) / 8;
}

// Picks whichever of left, above and above left is nearest to left + above - above left. Ties must
// go in that order to match the encoder. With 10, 20 and 12 the estimate is 18, the distances are
// 8, 2 and 6, and 20 is chosen.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Adds to each byte of the row what `predict` makes of the bytes to its left,
// above and above left, the first pixel's left ones being zeros.
template <typename Predict>
void addPredictions(std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes,
                    std::size_t step, Predict predict) {
  const std::size_t first = std::min(step, bytes);
  for (std::size_t i = 0; i < first; ++i) {
    // The sum wraps at 256 as the format's filters do: 200 + 100 gives 44.
    row[i] = static_cast<std::uint8_t>(row[i] + predict(0, previous[i], 0));
  }
  // Going left to right matters, since row[i - step] must already be unfiltered when it is read.
  for (std::size_t i = first; i < bytes; ++i) {
    row[i] =
        static_cast<std::uint8_t>(row[i] + predict(row[i - step], previous[i], previous[i - step]));
  }
}

// Undoes the row's filter in place, with `previous` the unfiltered row above
// (zeros for the first). One loop a filter: every byte of every frame goes
// through here.
bool unfilter(int filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes,
              std::size_t step) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      addPredictions(row, previous, bytes, step, [](int left, int, int) { return left; });
      return true;
    case 2:
      addPredictions(row, previous, bytes, step, [](int, int up, int) { return up; });
      return true;
    case 3:
      // The sum is taken in int, so 255 and 254 average to 254 instead of wrapping first.
      addPredictions(row, previous, bytes, step,
                     [](int left, int up, int) { return (left + up) / 2; });
      return true;
    case 4:
      addPredictions(row, previous, bytes, step, paeth);
      return true;
    default:
      return false;
  }
}

// The index-th sample of a row of `bitDepth`-bit samples.
std::uint32_t sampleAt(const std::uint8_t* row, std::size_t index, int bitDepth) {
  if (bitDepth == 16) return bigEndian16(row + index * 2);
  if (bitDepth == 8) return row[index];
  // Small samples are packed from the high bits down. For 2-bit samples, index 5 starts at bit 10,
  // so it is byte 1 shifted right by 8 - 2 - 2 = 4 and masked with 3.
  const std::size_t bit = index * bitDepth;
  const int shift = 8 - bitDepth - static_cast<int>(bit % 8);
  return static_cast<std::uint32_t>(row[bit / 8] >> shift) & ((1u << bitDepth) - 1);
}

// Turns a line of samples into RGBA pixels as a browser shows them.
class PixelConverter {
 public:
  explicit PixelConverter(const PngFormat& format)
      : format_(format), channels_(channelsOf(format.colourType)) {}

  void convert(const std::uint8_t* line, int columns, std::uint8_t* to) const {
    // Eight-bit colour, the common case, is copied as it is.
    if (format_.bitDepth == 8 && format_.colourType == rgbaType) {
      std::copy_n(line, static_cast<std::size_t>(columns) * 4, to);
      return;
    }
    // With a transparent key each pixel has to be compared, so such images take the slower path
    // through put().
    if (format_.bitDepth == 8 && format_.colourType == rgbType && !format_.transparentKey) {
      for (int column = 0; column < columns; ++column, line += 3, to += 4) {
        std::copy_n(line, 3, to);
        to[3] = 255;
      }
      return;
    }
    for (int column = 0; column < columns; ++column, to += 4) put(line, column, to);
  }

 private:
  void put(const std::uint8_t* line, int column, std::uint8_t* to) const {
    std::uint32_t samples[4];
    for (int c = 0; c < channels_; ++c) {
      samples[c] =
          sampleAt(line, static_cast<std::size_t>(column) * channels_ + c, format_.bitDepth);
    }
    if (format_.colourType == paletteType) {
      static constexpr std::array<std::uint8_t, 4> black{0, 0, 0, 255};
      // An index past the palette's end shows as opaque black rather than failing the image.
      const auto& entry = samples[0] < format_.palette.size() ? format_.palette[samples[0]] : black;
      std::copy(entry.begin(), entry.end(), to);
      return;
    }
    const bool colour = format_.colourType == rgbType || format_.colourType == rgbaType;
    const int colours = colour ? 3 : 1;
    for (int c = 0; c < 3; ++c) to[c] = eight(samples[colour ? c : 0]);
    // Alpha, where there is one, follows the colours: sample 1 for grey, sample 3 for RGB.
    if (channels_ > colours) {
      to[3] = eight(samples[colours]);
    } else {
      bool keyed = format_.transparentKey.has_value();
      // The key is compared with the full samples, before eight() narrows them: the 16-bit values
      // 0x1234 and 0x1235 both become 0x12, but only one can match.
      for (int c = 0; keyed && c < colours; ++c) keyed = samples[c] == (*format_.transparentKey)[c];
      to[3] = keyed ? 0 : 255;
    }
  }

  // Small samples are stretched over the whole range, so 2-bit 0, 1, 2, 3 become 0, 85, 170, 255;
  // 16-bit ones keep their high byte.
  std::uint8_t eight(std::uint32_t sample) const {
    if (format_.bitDepth == 16) return static_cast<std::uint8_t>(sample >> 8);
    return static_cast<std::uint8_t>(sample * 255 / ((1u << format_.bitDepth) - 1));
  }

  // Held by reference, so the format must outlive the converter.
  const PngFormat& format_;
  int channels_;
};

// The zlib stream that runs through the parts, inflated a line at a time.
class PartsInflater {
 public:
  explicit PartsInflater(std::span<const std::span<const std::uint8_t>> parts) : parts_(parts) {
    started_ = inflateInit(&stream_) == Z_OK;
  }
  ~PartsInflater() {
    if (started_) inflateEnd(&stream_);
  }
  // zlib's state belongs to this one z_stream; a copy would end it a second time.
  PartsInflater(const PartsInflater&) = delete;
  PartsInflater& operator=(const PartsInflater&) = delete;

  // Fills `out` whole; the problem when the stream ends first or is broken.
  Check fill(std::span<std::uint8_t> out, const std::string& what) {
    if (!started_) return Problem{"zlib cannot start"};
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    // Stream position and unread input stay in the members between calls, so a line may span
    // several parts and a part may hold several lines. An empty part is passed over by the
    // `continue`. inflate is called only with both input and room for output, so any status but
    // Z_OK or the stream's end counts as corrupt.
    while (stream_.avail_out > 0) {
      if (ended_) return endedEarly(what);
      if (stream_.avail_in == 0) {
        if (next_ == parts_.size()) return endedEarly(what);
        stream_.next_in = const_cast<Bytef*>(parts_[next_].data());
        stream_.avail_in = static_cast<uInt>(parts_[next_].size());
        ++next_;
        continue;
      }
      const int status = inflate(&stream_, Z_NO_FLUSH);
      // A stream that ends just as `out` is full is no error; only a further call then reports an
      // early end.
      ended_ = status == Z_STREAM_END;
      if (status != Z_OK && !ended_) {
        return Problem{"the PNG's image data of " + what + " is corrupt"};
      }
    }
    return std::nullopt;
  }

 private:
  static Problem endedEarly(const std::string& what) {
    return Problem{"the PNG's image data of " + what + " ends before its last line"};
  }

  std::span<const std::span<const std::uint8_t>> parts_;
  std::size_t next_ = 0;
  // The zeroed fields make zlib use its own allocator and start with no input.
  z_stream stream_{};
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace

bool validPngFormat(int bitDepth, int colourType) {
  switch (colourType) {
    case greyType:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case paletteType:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case rgbType:
    case greyAlphaType:
    case rgbaType:
      return bitDepth == 8 || bitDepth == 16;
    default:
      return false;
  }
}

// The format is not checked here: it must be one that validPngFormat accepts, as sampleAt and
// eight() rely on its depth.
Check decodePngImage(const PngFormat& format, int width, int height,
                     std::span<const std::span<const std::uint8_t>> parts, const std::string& what,
                     const PngLines& lines) {
  const int bitsPerPixel = channelsOf(format.colourType) * format.bitDepth;
  // Filters look back a whole pixel in bytes, and at least one byte when pixels are smaller: 8 for
  // 16-bit RGBA, 1 for 1-bit grey.
  const std::size_t step = std::max(1, bitsPerPixel / 8);
  const std::span<const Pass> passes =
      format.interlaced ? std::span<const Pass>(adam7) : std::span<const Pass>(wholeImage);
  const PixelConverter converter(format);
  PartsInflater inflater(parts);
  // The filter byte and the line, the line above, and the line's pixels.
  std::vector<std::uint8_t> line(1 + rowBytes(width, bitsPerPixel));
  std::vector<std::uint8_t> above(line.size());
  std::vector<std::uint8_t> rgba(lines ? static_cast<std::size_t>(width) * 4 : 0);
  for (const Pass& pass : passes) {
    const int columns = passSize(width, pass.x0, pass.dx);
    const int rows = passSize(height, pass.y0, pass.dy);
    // A pass without columns has no lines in the stream, not even filter bytes; reading any would
    // shift all that follows. An image 4 wide has none in the second pass, which starts at column
    // 4.
    if (columns == 0) continue;
    const std::size_t bytes = rowBytes(columns, bitsPerPixel);
    // Each pass is filtered as an image of its own, so its first line has zeros above it.
    std::fill_n(above.begin(), bytes + 1, 0);
    for (int r = 0; r < rows; ++r) {
      if (Check problem = inflater.fill({line.data(), bytes + 1}, what)) return problem;
      if (!unfilter(line[0], line.data() + 1, above.data() + 1, bytes, step)) {
        return Problem{"the PNG's image data of " + what + " has a line of unknown filter " +
                       std::to_string(line[0])};
      }
      if (lines) {
        converter.convert(line.data() + 1, columns, rgba.data());
        // Gives the line's row, first column and column step: row 1 of the pass {2, 0, 4, 4} is y
        // = 4 with pixels at x = 2, 6, 10. The span views a buffer that the next line overwrites.
        lines(pass.y0 + r * pass.dy, pass.x0, pass.dx,
              {rgba.data(), static_cast<std::size_t>(columns) * 4});
      }
      // The unfiltered line becomes the one above without a copy, and the old one is overwritten
      // by the next fill.
      std::swap(line, above);
    }
  }
  return std::nullopt;
}

}  // namespace tamrivo::tool
