/*
 * Adds up the frames of a GIF and the bytes their pixels need, and words a refusal when these pass
 * the player's limits. The check on raw bytes walks the blocks into a FrameNeed and hands it to
 * the other overload, which judges the totals alone. Frames must be counted in file order, because
 * framesWithin is the length of the leading run that fits.
 */
#include "tools/gif/frame_budget.h"

#include "base/limits.h"
#include "picture/indexed_bitmap.h"
#include "tools/foundation/byte_order.h"
#include "tools/foundation/grouped_number.h"
#include "tools/gif/gif_blocks.h"

namespace tamrivo::tool {

namespace {

void count(FrameNeed& need, std::span<const std::uint8_t> gif, std::size_t descriptor) {
  const std::uint64_t bytes =
      pixelBlockBytes(littleEndian16(gif, descriptor + 5), littleEndian16(gif, descriptor + 7));
  // Tested against the totals before this frame is added. Once a frame fails, framesWithin stays
  // behind: if the third is too big, a small fourth still leaves it at 2.
  const bool within =
      need.framesWithin == need.frames && fitsDecodeBudget(need.frames, need.pixelBytes, bytes);
  need.pixelBytes += bytes;
  ++need.frames;
  if (within) ++need.framesWithin;
}

bool isMalformedGraphicControl(const GifBlock& block, std::span<const std::uint8_t> gif) {
  return block.kind == GifBlockKind::extension && gif[block.offset + 1] == graphicControlLabel;
}

}  // namespace

FrameNeed frameNeedOf(std::span<const std::uint8_t> gif) {
  FrameNeed need;
  const GifLayout layout = walkGifBlocks(gif);
  for (const GifBlock& block : layout.blocks) {
    // Ends the count but keeps the frames found before this block.
    if (isMalformedGraphicControl(block, gif)) return need;
    if (block.kind == GifBlockKind::image) count(need, gif, block.offset);
  }
  // The player decodes what there is of an image the file cuts.
  const bool cutImage =
      !layout.whole() && layout.headerSize > 0 && layout.end() >= layout.headerSize &&
      layout.end() + imageDescriptorSize <= gif.size() && gif[layout.end()] == imageSeparator;
  // The whole descriptor must be present, since count() reads the width and height from it; the
  // pixel data may be short.
  if (cutImage) count(need, gif, layout.end());
  return need;
}

Check frameBudgetProblem(std::span<const std::uint8_t> gif) {
  return frameBudgetProblem(frameNeedOf(gif));
}

Check frameBudgetProblem(const FrameNeed& need) {
  // Also true with no frames, as 0 equals 0.
  if (need.framesWithin == need.frames) return std::nullopt;
  std::string needs;
  if (need.frames > static_cast<std::uint64_t>(maxFrameCount)) {
    needs = grouped(need.frames) + " frames (at most " +
            grouped(static_cast<std::uint64_t>(maxFrameCount)) + ")";
  }
  if (need.pixelBytes > maxFramePixelBytes) {
    needs += (needs.empty() ? "" : " and ") + grouped(need.pixelBytes) +
             " bytes of frame pixels (at most " + grouped(maxFramePixelBytes) + ")";
  }
  const std::string shown = need.framesWithin == 0
                                ? "no frame of it"
                                : "only its first " + grouped(need.framesWithin) + " frames";
  return Problem{"the GIF is past the player's limits: it would need " + needs +
                 "; the player would show " + shown};
}

}  // namespace tamrivo::tool
