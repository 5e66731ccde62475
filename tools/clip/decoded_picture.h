#pragma once
// Pictures as a decoder gives them that leaves the rest to us (Media
// Foundation under Wine gives decoded YUV, unscaled, as stored): read as
// RGBA the way ffmpeg reads such clips, turned upright and scaled to the
// plan's size. Portable, so that it is tested where ffmpeg is the oracle.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/clip/clip_plan.h"

namespace tamrivo::tool {

// How a decoder lays out a YUV picture: NV12 (a luma plane, then U and V
// interleaved at half size), I420 (a luma plane, then U, then V, at half
// size), YUY2 (Y0 U Y1 V for each two pixels).
enum class YuvLayout { nv12, i420, yuy2 };

struct YuvPicture {
  YuvLayout layout = YuvLayout::nv12;
  PictureSize size;
  int stride = 0;    // bytes from one luma row (YUY2: one row of pixels) to the next
  int lumaRows = 0;  // rows of the luma plane as stored, the size's or more where the decoder pads
  std::span<const std::uint8_t> bytes;
};

// The bytes `picture` needs for its layout, stride and rows.
std::size_t yuvBytes(const YuvPicture& picture);

// Whether the picture's stride and rows hold every sample of its size (an odd
// width's last chroma sample included): what a decoder says of its pictures
// is not taken on trust.
bool yuvPictureHolds(const YuvPicture& picture);

// The picture as RGBA (opaque), read as BT.601 of limited range, ffmpeg's
// reading of a clip that does not say otherwise. `bytes` must hold
// yuvBytes(picture), `rgba` 4 bytes for each pixel of its size.
void yuvToRgba(const YuvPicture& picture, std::span<std::uint8_t> rgba);

struct RgbaPicture {
  PictureSize size;
  std::vector<std::uint8_t> rgba;
};

// `picture` turned `degrees` (0, 90, 180 or 270) counter-clockwise.
RgbaPicture turned(const RgbaPicture& picture, int degrees);

// A picture of `from` in `rgba` (straight alpha) scaled to `size` into
// `into` (4 bytes a pixel): each pixel the average of the pixels under it,
// their colours weighted by their alpha, or the one nearest where it
// enlarges.
void scaleInto(PictureSize from, std::span<const std::uint8_t> rgba, PictureSize size,
               std::span<std::uint8_t> into);

}  // namespace tamrivo::tool
