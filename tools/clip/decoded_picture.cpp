/*
 * Converts decoded YUV pictures to RGBA, and turns or scales RGBA pictures. yuvToRgba sends the
 * packed layout to one loop and the two planar ones to another, and both end in putRgba. The loops
 * check no bounds: yuvPictureHolds must be true first, the picture must have yuvBytes of data, and
 * the output needs four bytes for each pixel. turned and scaleInto work on RGBA alone and do not
 * depend on the conversion.
 */
#include "tools/clip/decoded_picture.h"

#include <algorithm>

namespace tamrivo::tool {

namespace {

std::uint8_t clamped(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// BT.601 limited range in 8.8 fixed point: 255/219 for luma, the standard's
// chroma weights scaled by 255/224.
void putRgba(int y, int u, int v, std::uint8_t* pixel) {
  // The 128 is half of 256, so the shift by 8 rounds to nearest. With neutral chroma, y = 235
  // gives 65390 >> 8 = 255 and y = 16 gives 0. Values outside the limited range go below 0 or
  // above 255, so they are clamped before they are narrowed to a byte.
  const int luma = 298 * (y - 16) + 128;
  const int cb = u - 128;
  const int cr = v - 128;
  pixel[0] = clamped((luma + 409 * cr) >> 8);
  pixel[1] = clamped((luma - 100 * cb - 208 * cr) >> 8);
  pixel[2] = clamped((luma + 516 * cb) >> 8);
  pixel[3] = 255;
}

// Where a planar layout's chroma samples for pixel (x, y) are.
struct ChromaPlanes {
  const std::uint8_t* u;
  const std::uint8_t* v;
  std::size_t step;  // between one sample of a plane and the next along a row
  std::size_t stride;
};

// Chroma starts after `lumaRows` rows, which may be more than the picture's height. With a stride
// of 640 and 368 rows it starts at byte 235,520; in i420 the second plane follows 320 * 184 =
// 58,880 bytes later, in nv12 the two alternate byte by byte. yuvBytes must count the same way.
ChromaPlanes chromaPlanes(const YuvPicture& picture) {
  const std::size_t stride = static_cast<std::size_t>(picture.stride);
  const std::uint8_t* chroma =
      picture.bytes.data() + stride * static_cast<std::size_t>(picture.lumaRows);
  if (picture.layout == YuvLayout::nv12) return {chroma, chroma + 1, 2, stride};
  const std::size_t half = stride / 2;
  const std::size_t rows = static_cast<std::size_t>(picture.lumaRows + 1) / 2;
  return {chroma, chroma + half * rows, 1, half};
}

void planarToRgba(const YuvPicture& picture, std::span<std::uint8_t> rgba) {
  const ChromaPlanes chroma = chromaPlanes(picture);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < picture.size.height; ++y) {
    const std::uint8_t* luma = picture.bytes.data() + static_cast<std::size_t>(y) *
                                                          static_cast<std::size_t>(picture.stride);
    const std::size_t chromaRow = static_cast<std::size_t>(y / 2) * chroma.stride;
    for (int x = 0; x < picture.size.width; ++x, out += 4) {
      const std::size_t at = chromaRow + static_cast<std::size_t>(x / 2) * chroma.step;
      putRgba(luma[x], chroma.u[at], chroma.v[at], out);
    }
  }
}

void packedToRgba(const YuvPicture& picture, std::span<std::uint8_t> rgba) {
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < picture.size.height; ++y) {
    const std::uint8_t* row = picture.bytes.data() + static_cast<std::size_t>(y) *
                                                         static_cast<std::size_t>(picture.stride);
    for (int x = 0; x < picture.size.width; ++x, out += 4) {
      // Four bytes hold two pixels: luma, u, luma, v. Pixel 3 takes byte 2 of the second group as
      // its luma and shares bytes 1 and 3 with pixel 2.
      const std::uint8_t* pair = row + static_cast<std::size_t>(x / 2) * 4;
      putRgba(pair[(x % 2) * 2], pair[1], pair[3], out);
    }
  }
}

}  // namespace

std::size_t yuvBytes(const YuvPicture& picture) {
  const std::size_t stride = static_cast<std::size_t>(picture.stride);
  const std::size_t rows = static_cast<std::size_t>(picture.lumaRows);
  switch (picture.layout) {
    case YuvLayout::nv12:
      return stride * rows + stride * ((rows + 1) / 2);
    case YuvLayout::i420:
      return stride * rows + 2 * (stride / 2) * ((rows + 1) / 2);
    case YuvLayout::yuy2:
      return stride * rows;
  }
  return 0;
}

bool yuvPictureHolds(const YuvPicture& picture) {
  const int width = picture.size.width;
  if (width < 1 || picture.size.height < 1 || picture.lumaRows < picture.size.height) return false;
  // An odd width still needs a whole chroma pair at its end: 5 pixels take 3 pairs, so a row needs
  // 6 bytes in nv12 and i420 and 12 in yuy2. Only the measures are tested here, not how many bytes
  // there are.
  const int chromaWidth = (width + 1) / 2;
  switch (picture.layout) {
    case YuvLayout::nv12:
      return picture.stride >= width && picture.stride >= 2 * chromaWidth;
    case YuvLayout::i420:
      return picture.stride >= width && picture.stride / 2 >= chromaWidth;
    case YuvLayout::yuy2:
      return picture.stride >= 4 * chromaWidth;
  }
  return false;
}

void yuvToRgba(const YuvPicture& picture, std::span<std::uint8_t> rgba) {
  if (picture.layout == YuvLayout::yuy2) {
    packedToRgba(picture, rgba);
  } else {
    planarToRgba(picture, rgba);
  }
}

RgbaPicture turned(const RgbaPicture& picture, int degrees) {
  if (degrees == 0) return picture;
  const int width = picture.size.width;
  const int height = picture.size.height;
  const bool sideways = degrees % 180 != 0;
  RgbaPicture upright{sideways ? PictureSize{height, width} : picture.size,
                      std::vector<std::uint8_t>(picture.rgba.size())};
  std::uint8_t* out = upright.rgba.data();
  for (int y = 0; y < upright.size.height; ++y) {
    for (int x = 0; x < upright.size.width; ++x, out += 4) {
      // For each output pixel this finds its source. At 90 the right column becomes the top row, a
      // turn to the left: a 4x2 picture becomes 2x4 and its first pixel comes from (3, 0).
      // Whatever is not 0, 90 or 180 is treated as 270.
      const int fromX = degrees == 90 ? width - 1 - y : degrees == 180 ? width - 1 - x : y;
      const int fromY = degrees == 90 ? x : degrees == 180 ? height - 1 - y : height - 1 - x;
      const std::size_t at = (static_cast<std::size_t>(fromY) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(fromX)) *
                             4;
      std::copy_n(picture.rgba.data() + at, 4, out);
    }
  }
  return upright;
}

void scaleInto(PictureSize from, std::span<const std::uint8_t> rgba, PictureSize size,
               std::span<std::uint8_t> into) {
  // The source range that one output pixel covers. From 5 to 2 the ranges are 0 to 2 and 2 to 5,
  // without gap or overlap. When enlarging, a range could be empty, so it is given at least one
  // pixel, which also keeps `count` above 0.
  const auto span = [](int index, int to, int whole) {
    const int first = static_cast<int>(static_cast<std::int64_t>(index) * whole / to);
    const int end = static_cast<int>(static_cast<std::int64_t>(index + 1) * whole / to);
    return std::pair{first, std::max(end, first + 1)};
  };
  std::uint8_t* out = into.data();
  for (int y = 0; y < size.height; ++y) {
    const auto [top, bottom] = span(y, size.height, from.height);
    for (int x = 0; x < size.width; ++x, out += 4) {
      const auto [left, right] = span(x, size.width, from.width);
      // Colours weighted by their alpha, so that what is transparent lends
      // no colour to the pixels beside it; 64 bits hold the sums of any
      // picture a player shows.
      std::uint64_t sums[3] = {0, 0, 0};
      std::uint64_t alpha = 0;
      for (int row = top; row < bottom; ++row) {
        const std::uint8_t* pixel =
            rgba.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(from.width) +
                           static_cast<std::size_t>(left)) *
                              4;
        for (int column = left; column < right; ++column, pixel += 4) {
          for (int channel = 0; channel < 3; ++channel) sums[channel] += pixel[channel] * pixel[3];
          alpha += pixel[3];
        }
      }
      const auto count = static_cast<std::uint64_t>(bottom - top) * (right - left);
      // Colour is divided by the summed alpha, but alpha by the number of pixels. An opaque red
      // pixel beside a transparent one gives red 255 with alpha 128, not a darkened red. With no
      // alpha at all the colour is set to 0, which avoids a division by zero.
      for (int channel = 0; channel < 3; ++channel) {
        out[channel] =
            alpha == 0 ? 0 : static_cast<std::uint8_t>((sums[channel] + alpha / 2) / alpha);
      }
      out[3] = static_cast<std::uint8_t>((alpha + count / 2) / count);
    }
  }
}

}  // namespace tamrivo::tool
