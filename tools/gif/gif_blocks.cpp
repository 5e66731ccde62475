/*
 * Lists the blocks of a GIF stream by running the shared block reader over it and noting the kind,
 * offset and size of each complete block. The header is measured first, since the walk starts
 * right behind it. A stream too short for its header gives a layout without blocks, stopped by a
 * cut block, which layoutProblem turns into a message.
 */
#include "tools/gif/gif_blocks.h"

#include "base/content_kind.h"

namespace tamrivo::tool {

namespace {

// A graphic control extension as the player reads one, all of it there.
bool isGraphicControl(std::span<const std::uint8_t> gif, const GifBlockScan& block) {
  if (block.image || block.label != graphicControlLabel) return false;
  const GraphicControl control = graphicControlAt(gif, block.offset);
  return control.whole && control.playerReads;
}

GifStopRecord cutAt(std::size_t at) { return {GifStop::cutBlock, at, at}; }

}  // namespace

GifLayout walkGifBlocks(std::span<const std::uint8_t> gif) {
  GifLayout layout;
  if (gif.size() < screenDescriptorEnd) {
    layout.stop = cutAt(0);
    return layout;
  }
  layout.headerSize = firstBlockOffset(gif);
  if (layout.headerSize > gif.size()) {
    // headerSize stays larger than the stream here, so check whole() before copying that many
    // bytes.
    layout.stop = cutAt(screenDescriptorEnd);
    return layout;
  }
  GifBlockReader blocks{gif, layout.headerSize, {.stepOverRefusedControl = true}};
  GifBlockScan block;
  // An incomplete block ends the walk unlisted, so listed blocks can be copied by offset and size.
  while (blocks.next(block) && block.complete) {
    layout.blocks.push_back({block.image                    ? GifBlockKind::image
                             : isGraphicControl(gif, block) ? GifBlockKind::graphicControl
                                                            : GifBlockKind::extension,
                             block.offset, block.end - block.offset});
  }
  layout.stop = blocks.stop;
  return layout;
}

Check layoutProblem(const GifLayout& layout) {
  if (layout.whole()) return std::nullopt;
  return Problem{"the GIF ends inside a block that starts at offset " +
                 std::to_string(layout.end())};
}

bool startsAsGif(std::span<const std::uint8_t> bytes) {
  return contentKindOf(bytes) == ContentKind::gif;
}

}  // namespace tamrivo::tool
