/*
 * Copies a GIF piece by piece with its short delays raised. raiseDelays keeps the header, the
 * block order and the tail, patches each graphic control on the way and inserts one before an
 * image that has none. Inserted bytes shift what follows, so patches are placed by offsets in the
 * output.
 */
#include "tools/gif/min_delay.h"

#include "tools/foundation/byte_order.h"
#include "tools/gif/gif_blocks.h"
#include "tools/gif/gif_encoder.h"

namespace tamrivo::tool {

namespace {

void appendControl(Bytes& out, std::span<const std::uint8_t> control, std::uint16_t minimum) {
  const std::size_t at = out.size();
  out.insert(out.end(), control.begin(), control.end());
  if (littleEndian16(control, controlDelayAt) < minimum) {
    setControlDelay(out, at + controlDelayAt, minimum);
  }
}

}  // namespace

Outcome<Bytes> raiseDelays(std::span<const std::uint8_t> gif, std::uint16_t minimum) {
  const GifLayout layout = walkGifBlocks(gif);
  if (const Check problem = layoutProblem(layout)) {
    return Problem{"cannot raise the delays: " + problem->text};
  }
  Bytes out(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(layout.headerSize));
  bool controlPending = false;  // a graphic control extension awaits its image
  for (const GifBlock& block : layout.blocks) {
    const auto bytes = gif.subspan(block.offset, block.size);
    switch (block.kind) {
      case GifBlockKind::graphicControl:
        appendControl(out, bytes, minimum);
        // Stays set across other extensions, so an image separated from its control gets no second
        // one.
        controlPending = true;
        break;
      case GifBlockKind::image:
        // No disposal method, no transparency: the image is drawn as it always was.
        if (!controlPending) appendGraphicControl(out, minimum);
        out.insert(out.end(), bytes.begin(), bytes.end());
        controlPending = false;
        break;
      case GifBlockKind::extension:
        out.insert(out.end(), bytes.begin(), bytes.end());
        break;
    }
  }
  // The tail holds the trailer and whatever follows it, or the bytes that start no block.
  out.insert(out.end(), gif.begin() + static_cast<std::ptrdiff_t>(layout.end()), gif.end());
  return out;
}

}  // namespace tamrivo::tool
