// Aborts when the fast LZW decoder and the plain reference part on any
// input. The input gives up to three images, decoded in turn by the same two
// decoders, so later images reach table entries left by earlier ones.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gif/lzw_decoder.h"
#include "reference/lzw_differential.h"

namespace {

constexpr std::int32_t mostTargetPixels = 1 << 18;

tamrivo::reference::DifferentialImage takeImage(FuzzedDataProvider& input) {
  tamrivo::reference::DifferentialImage image{};
  // Narrow lines mostly, so that many rows come; now and then a wide one.
  image.lineWidth = input.ConsumeIntegralInRange<std::int32_t>(
      1, input.ConsumeBool() ? 64 : tamrivo::maxLineWidth);
  image.targetWidth =
      input.ConsumeBool() ? image.lineWidth : input.ConsumeIntegralInRange<std::int32_t>(1, 4096);
  const std::int32_t mostRows = mostTargetPixels / image.targetWidth;
  image.targetHeight = input.ConsumeIntegralInRange<std::int32_t>(0, std::min(mostRows, 4096));
  image.interlaced = input.ConsumeBool();
  image.stream = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegral<std::uint16_t>());
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<tamrivo::reference::DifferentialImage> images;
  const int count = input.ConsumeIntegralInRange(1, 3);
  for (int i = 0; i < count; ++i) images.push_back(takeImage(input));
  const std::string difference = tamrivo::reference::firstDifference(images);
  if (!difference.empty()) {
    std::fprintf(stderr, "fast and reference decoders differ: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
