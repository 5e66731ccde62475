#include "tools/rewrite/code_stream_check.h"

#include <algorithm>
#include <array>

#include "gif/gif_scanner.h"

namespace tamrivo::tool {

namespace {

// Codes least significant bit first from the data sub-blocks.
class CodeReader {
 public:
  explicit CodeReader(std::span<const std::uint8_t> data) : subBlocks_{data, 1} {}

  // The next code, or -1 when the sub-blocks end first. The bytes of a
  // sub-block that the stream cuts still count.
  int next(int width) {
    while (bitCount_ < width) {
      if (block_.empty()) {
        const GifSubBlock sub = subBlocks_.next();
        if (sub.size == 0) return -1;
        block_ = sub.heldBytes(subBlocks_.gif);
        if (block_.empty()) return -1;
      }
      bits_ |= static_cast<std::uint32_t>(block_.front()) << bitCount_;
      block_ = block_.subspan(1);
      bitCount_ += 8;
    }
    const int code = static_cast<int>(bits_ & ((1u << width) - 1));
    bits_ >>= width;
    bitCount_ -= width;
    return code;
  }

 private:
  GifSubBlockCursor subBlocks_;          // past the minimum code size
  std::span<const std::uint8_t> block_;  // what is left of the current sub-block
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
};

}  // namespace

CodeStreamExtent checkCodeStream(std::span<const std::uint8_t> data, std::int64_t pixelLimit) {
  CodeStreamExtent extent;
  if (data.empty()) return extent;
  const int minCodeSize = data[0];
  if (minCodeSize < 2 || minCodeSize > 8) return {0, CodeStreamEnd::invalidCode};
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  std::array<std::int32_t, lzwTableSize> lengths;  // of each code's string
  lengths.fill(1);
  int width = minCodeSize + 1;
  int nextFree = clearCode + 2;
  int previous = -1;  // none after a clear code
  CodeReader reader(data);
  while (extent.pixels < pixelLimit) {
    const int code = reader.next(width);
    if (code < 0) return extent;
    if (code == endCode) return {extent.pixels, CodeStreamEnd::endCode};
    if (code == clearCode) {
      width = minCodeSize + 1;
      nextFree = clearCode + 2;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      if (code > clearCode) return {extent.pixels, CodeStreamEnd::invalidCode};
      extent.pixels += 1;
      previous = code;
      continue;
    }
    if (code > nextFree) return {extent.pixels, CodeStreamEnd::invalidCode};
    const std::int32_t length = code < nextFree ? lengths[code] : lengths[previous] + 1;
    if (nextFree < lzwTableSize) {
      lengths[nextFree++] = lengths[previous] + 1;
      if (nextFree == 1 << width && width < lzwMaxCodeWidth) ++width;
    }
    extent.pixels += length;
    previous = code;
  }
  return {extent.pixels, CodeStreamEnd::endCode};
}

}  // namespace tamrivo::tool
