#include "tools/animation/png_image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tamrivo::tool {

namespace {

constexpr int greyType = 0;
constexpr int rgbType = 2;
constexpr int paletteType = 3;
constexpr int greyAlphaType = 4;

int channelsOf(int colourType) {
  switch (colourType) {
    case rgbType:
      return 3;
    case greyAlphaType:
      return 2;
    case 6:
      return 4;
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

int passSize(int size, int start, int step) {
  return size <= start ? 0 : (size - start + step - 1) / step;
}

std::size_t rowBytes(int width, int bitsPerPixel) {
  return (static_cast<std::size_t>(width) * bitsPerPixel + 7) / 8;
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the row's filter in place, with `previous` the unfiltered row above
// (zeros for the first).
bool unfilter(int filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes,
              std::size_t step) {
  for (std::size_t i = 0; i < bytes; ++i) {
    const int left = i >= step ? row[i - step] : 0;
    const int up = previous[i];
    const int upLeft = i >= step ? previous[i - step] : 0;
    switch (filter) {
      case 0:
        return true;
      case 1:
        row[i] = static_cast<std::uint8_t>(row[i] + left);
        break;
      case 2:
        row[i] = static_cast<std::uint8_t>(row[i] + up);
        break;
      case 3:
        row[i] = static_cast<std::uint8_t>(row[i] + (left + up) / 2);
        break;
      case 4:
        row[i] = static_cast<std::uint8_t>(row[i] + paeth(left, up, upLeft));
        break;
      default:
        return false;
    }
  }
  return true;
}

// The index-th sample of a row of `bitDepth`-bit samples.
std::uint32_t sampleAt(const std::uint8_t* row, std::size_t index, int bitDepth) {
  if (bitDepth == 16) return static_cast<std::uint32_t>(row[index * 2] << 8 | row[index * 2 + 1]);
  if (bitDepth == 8) return row[index];
  const std::size_t bit = index * bitDepth;
  const int shift = 8 - bitDepth - static_cast<int>(bit % 8);
  return static_cast<std::uint32_t>(row[bit / 8] >> shift) & ((1u << bitDepth) - 1);
}

class PixelWriter {
 public:
  PixelWriter(const PngFormat& format, int width, std::vector<std::uint8_t>& rgba)
      : format_(format), channels_(channelsOf(format.colourType)), width_(width), rgba_(rgba) {}

  void put(const std::uint8_t* row, int column, int x, int y) const {
    std::uint32_t samples[4];
    for (int c = 0; c < channels_; ++c) {
      samples[c] =
          sampleAt(row, static_cast<std::size_t>(column) * channels_ + c, format_.bitDepth);
    }
    std::uint8_t* to = rgba_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    if (format_.colourType == paletteType) {
      static constexpr std::array<std::uint8_t, 4> black{0, 0, 0, 255};
      const auto& entry = samples[0] < format_.palette.size() ? format_.palette[samples[0]] : black;
      std::copy(entry.begin(), entry.end(), to);
      return;
    }
    const bool colour = format_.colourType == rgbType || format_.colourType == 6;
    const int colours = colour ? 3 : 1;
    for (int c = 0; c < 3; ++c) to[c] = eight(samples[colour ? c : 0]);
    if (channels_ > colours) {
      to[3] = eight(samples[colours]);
    } else {
      bool keyed = format_.transparentKey.has_value();
      for (int c = 0; keyed && c < colours; ++c) keyed = samples[c] == (*format_.transparentKey)[c];
      to[3] = keyed ? 0 : 255;
    }
  }

 private:
  std::uint8_t eight(std::uint32_t sample) const {
    if (format_.bitDepth == 16) return static_cast<std::uint8_t>(sample >> 8);
    return static_cast<std::uint8_t>(sample * 255 / ((1u << format_.bitDepth) - 1));
  }

  const PngFormat& format_;
  int channels_;
  int width_;
  std::vector<std::uint8_t>& rgba_;
};

// Inflates the parts into `raw`, which is filled exactly; the problem when
// the stream is broken or ends early.
Check inflateParts(std::span<const std::span<const std::uint8_t>> parts,
                   std::vector<std::uint8_t>& raw, const std::string& what) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return Problem{"zlib cannot start"};
  stream.next_out = raw.data();
  stream.avail_out = static_cast<uInt>(raw.size());
  int status = Z_OK;
  for (const auto& part : parts) {
    stream.next_in = const_cast<Bytef*>(part.data());
    stream.avail_in = static_cast<uInt>(part.size());
    while (stream.avail_in > 0 && stream.avail_out > 0 && status == Z_OK) {
      status = inflate(&stream, Z_NO_FLUSH);
    }
    if (status != Z_OK || stream.avail_out == 0) break;
  }
  const bool filled = stream.avail_out == 0;
  inflateEnd(&stream);
  if (filled) return std::nullopt;
  if (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR) {
    return Problem{"the PNG's image data of " + what + " ends before its last line"};
  }
  return Problem{"the PNG's image data of " + what + " is corrupt"};
}

}  // namespace

bool validPngFormat(int bitDepth, int colourType) {
  switch (colourType) {
    case greyType:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case paletteType:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case rgbType:
    case greyAlphaType:
    case 6:
      return bitDepth == 8 || bitDepth == 16;
    default:
      return false;
  }
}

Check decodePngImage(const PngFormat& format, int width, int height,
                     std::span<const std::span<const std::uint8_t>> parts, const std::string& what,
                     std::vector<std::uint8_t>& rgba) {
  const int bitsPerPixel = channelsOf(format.colourType) * format.bitDepth;
  const std::size_t step = std::max(1, bitsPerPixel / 8);
  const std::span<const Pass> passes =
      format.interlaced ? std::span<const Pass>(adam7) : std::span<const Pass>(wholeImage);
  std::size_t rawSize = 0;
  for (const Pass& pass : passes) {
    const int columns = passSize(width, pass.x0, pass.dx);
    const int rows = passSize(height, pass.y0, pass.dy);
    if (columns > 0)
      rawSize += static_cast<std::size_t>(rows) * (1 + rowBytes(columns, bitsPerPixel));
  }
  std::vector<std::uint8_t> raw(rawSize);
  if (Check problem = inflateParts(parts, raw, what)) return problem;
  rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  const PixelWriter writer(format, width, rgba);
  std::size_t at = 0;
  for (const Pass& pass : passes) {
    const int columns = passSize(width, pass.x0, pass.dx);
    const int rows = passSize(height, pass.y0, pass.dy);
    if (columns == 0) continue;
    const std::size_t bytes = rowBytes(columns, bitsPerPixel);
    const std::vector<std::uint8_t> zeros(bytes, 0);
    const std::uint8_t* previous = zeros.data();
    for (int r = 0; r < rows; ++r, at += 1 + bytes) {
      std::uint8_t* row = raw.data() + at + 1;
      if (!unfilter(raw[at], row, previous, bytes, step)) {
        return Problem{"the PNG's image data of " + what + " has a line of unknown filter " +
                       std::to_string(raw[at])};
      }
      previous = row;
      for (int c = 0; c < columns; ++c) {
        writer.put(row, c, pass.x0 + c * pass.dx, pass.y0 + r * pass.dy);
      }
    }
  }
  return std::nullopt;
}

}  // namespace tamrivo::tool
