#include "tools/gif/gif_blocks.h"

#include <algorithm>
#include <string_view>

namespace tamrivo::tool {

namespace {

// A graphic control extension as the player reads one, all of it there.
bool isGraphicControl(std::span<const std::uint8_t> gif, const GifBlockScan& block) {
  if (block.label != graphicControlLabel) return false;
  const GraphicControl control = graphicControlAt(gif, block.offset);
  return control.whole && control.playerReads;
}

GifLayout cut(GifLayout layout, std::size_t at) {
  layout.end = at;
  layout.problem =
      Problem{"the GIF ends inside a block that starts at offset " + std::to_string(at)};
  return layout;
}

}  // namespace

GifLayout walkGifBlocks(std::span<const std::uint8_t> gif) {
  GifLayout layout;
  if (gif.size() < screenDescriptorEnd) return cut(layout, 0);
  layout.headerSize = firstBlockOffset(gif);
  if (layout.headerSize > gif.size()) return cut(layout, screenDescriptorEnd);
  std::size_t at = layout.headerSize;
  for (GifBlockScan block = scanBlock(gif, at);
       block.type == GifBlockType::image || block.type == GifBlockType::extension;
       block = scanBlock(gif, at)) {
    if (!block.complete) return cut(layout, at);
    const bool image = block.type == GifBlockType::image;
    layout.blocks.push_back({image                          ? GifBlockKind::image
                             : isGraphicControl(gif, block) ? GifBlockKind::graphicControl
                                                            : GifBlockKind::extension,
                             at, block.end - at});
    at = block.end;
  }
  layout.end = at;
  return layout;
}

bool startsAsGif(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view gif87 = "GIF87a", gif89 = "GIF89a";
  const std::string_view start(reinterpret_cast<const char*>(bytes.data()),
                               std::min(bytes.size(), signatureLength));
  return start == gif87 || start == gif89;
}

}  // namespace tamrivo::tool
