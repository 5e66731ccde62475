// Any bytes as a picture that a decoder hands over as it stores it: the
// layout, size, stride, padded rows, turn and the size to scale to taken from
// the first bytes, the planes from the rest. Read as RGBA, turned and scaled,
// nothing is read outside the planes that yuvBytes counts, and the pictures
// come out at their sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/clip/decoded_picture.h"

namespace {

using namespace tamrivo::tool;

void expect(bool holds) {
  if (!holds) __builtin_trap();
}

constexpr std::size_t headBytes = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < headBytes) return 0;
  YuvPicture picture;
  picture.layout = static_cast<YuvLayout>(data[0] % 3);
  picture.size = {1 + data[1] % 48, 1 + data[2] % 48};
  picture.stride = data[3] % 128;
  picture.lumaRows = picture.size.height + data[4] % 4;
  const int degrees = 90 * (data[5] % 4);
  const PictureSize scaled{1 + data[6] % 40, 1 + data[7] % 40};
  if (!yuvPictureHolds(picture)) return 0;
  // The planes exactly as long as they are counted, so that a read past
  // them lands outside the buffer.
  std::vector<std::uint8_t> planes(data + headBytes, data + size);
  if (planes.size() < yuvBytes(picture)) return 0;
  planes.resize(yuvBytes(picture));
  picture.bytes = planes;

  RgbaPicture rgba{picture.size,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(picture.size.width) *
                                             static_cast<std::size_t>(picture.size.height) * 4)};
  yuvToRgba(picture, rgba.rgba);
  for (std::size_t i = 3; i < rgba.rgba.size(); i += 4) expect(rgba.rgba[i] == 255);
  const RgbaPicture upright = turned(rgba, degrees);
  const bool sideways = degrees % 180 != 0;
  expect(upright.size.width == (sideways ? picture.size.height : picture.size.width));
  expect(upright.size.height == (sideways ? picture.size.width : picture.size.height));
  expect(upright.rgba.size() == rgba.rgba.size());
  std::vector<std::uint8_t> out(static_cast<std::size_t>(scaled.width) *
                                static_cast<std::size_t>(scaled.height) * 4);
  scaleInto(upright.size, upright.rgba, scaled, out);
  return 0;
}
