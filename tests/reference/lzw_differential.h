#pragma once
// Runs image data through the fast LZW decoder and the plain reference one
// and tells where their outcomes part.
#include <cstdint>
#include <string>
#include <vector>

namespace tamrivo::reference {

// One image's data, from its minimum code size byte on, and the frame it is
// decoded into.
struct DifferentialImage {
  std::vector<std::uint8_t> stream;
  std::int32_t lineWidth;
  std::int32_t targetWidth;
  std::int32_t targetHeight;
  bool interlaced;
};

// Decodes the images in turn with one fast and one reference decoder, each
// keeping its string tables from image to image, and compares the results,
// the pixels every row received (so also how many lines came, in which
// order and how long), the stream position, whether the source was
// detached, and the string tables. Empty when everything agrees, else the
// first difference.
std::string firstDifference(const std::vector<DifferentialImage>& images);

}  // namespace tamrivo::reference
