#include "tools/gif/gif_blocks.h"

#include <algorithm>
#include <string_view>

namespace tamrivo::tool {

namespace {

constexpr std::size_t graphicControlSize = 8;

std::size_t colorTableSize(std::uint8_t packed) {
  return (packed & colorTableFlag) ? 3u << ((packed & colorTableSizeBits) + 1) : 0;
}

class Walker {
 public:
  explicit Walker(std::span<const std::uint8_t> gif) : gif_(gif) {}

  GifLayout walk() {
    if (!has(screenDescriptorEnd)) return cut(0);
    layout_.headerSize = screenDescriptorEnd + colorTableSize(gif_[10]);
    if (!has(layout_.headerSize)) return cut(screenDescriptorEnd);
    std::size_t at = layout_.headerSize;
    while (at < gif_.size()) {
      const std::size_t next = blockAt(at);
      if (next == at) break;
      if (next > gif_.size()) return cut(at);
      at = next;
    }
    layout_.end = at;
    return layout_;
  }

 private:
  bool has(std::size_t bytes) const { return bytes <= gif_.size(); }

  GifLayout cut(std::size_t at) {
    layout_.end = at;
    layout_.problem =
        Problem{"the GIF ends inside a block that starts at offset " + std::to_string(at)};
    return layout_;
  }

  // Records the block at `at` and returns where the next one starts: past
  // the stream's end when the block is cut, `at` itself when none starts there.
  std::size_t blockAt(std::size_t at) {
    if (gif_[at] == imageSeparator) return add(GifBlockKind::image, at, imageEnd(at));
    if (gif_[at] != extensionIntroducer) return at;
    if (isGraphicControl(at)) return add(GifBlockKind::graphicControl, at, at + graphicControlSize);
    return add(GifBlockKind::extension, at, subBlocksEnd(at + 2));
  }

  std::size_t add(GifBlockKind kind, std::size_t at, std::size_t end) {
    if (end <= gif_.size()) layout_.blocks.push_back({kind, at, end - at});
    return end;
  }

  bool isGraphicControl(std::size_t at) const {
    return has(at + graphicControlSize) && gif_[at + 1] == graphicControlLabel &&
           gif_[at + 2] == 4 && gif_[at + graphicControlSize - 1] == 0;
  }

  std::size_t imageEnd(std::size_t at) const {
    if (!has(at + imageDescriptorSize)) return gif_.size() + 1;
    const std::size_t minimumCodeSizeAt =
        at + imageDescriptorSize + colorTableSize(gif_[at + imagePackedAt]);
    return subBlocksEnd(minimumCodeSizeAt + 1);
  }

  // Past the zero-length sub-block that ends a run of data sub-blocks.
  std::size_t subBlocksEnd(std::size_t at) const {
    while (at < gif_.size()) {
      const std::size_t length = gif_[at];
      ++at;
      if (length == 0) return at;
      at += length;
    }
    return gif_.size() + 1;
  }

  std::span<const std::uint8_t> gif_;
  GifLayout layout_;
};

}  // namespace

GifLayout walkGifBlocks(std::span<const std::uint8_t> gif) { return Walker(gif).walk(); }

bool startsAsGif(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view gif87 = "GIF87a", gif89 = "GIF89a";
  const std::string_view start(reinterpret_cast<const char*>(bytes.data()),
                               std::min(bytes.size(), signatureLength));
  return start == gif87 || start == gif89;
}

}  // namespace tamrivo::tool
