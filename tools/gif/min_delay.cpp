#include "tools/gif/min_delay.h"

#include "tools/foundation/byte_order.h"
#include "tools/gif/gif_blocks.h"

namespace tamrivo::tool {

namespace {

std::uint16_t delayOf(std::span<const std::uint8_t> control) {
  return littleEndian16(control, controlDelayAt);
}

void appendControl(Bytes& out, std::span<const std::uint8_t> control, std::uint16_t minimum) {
  const std::size_t at = out.size();
  out.insert(out.end(), control.begin(), control.end());
  if (delayOf(control) >= minimum) return;
  out[at + controlDelayAt] = static_cast<std::uint8_t>(minimum);
  out[at + controlDelayAt + 1] = static_cast<std::uint8_t>(minimum >> 8);
}

// No disposal method, no transparency: the image is drawn as it always was.
void appendNewControl(Bytes& out, std::uint16_t delay) {
  const std::uint8_t control[] = {extensionIntroducer,
                                  graphicControlLabel,
                                  graphicControlBlockSize,
                                  0,
                                  static_cast<std::uint8_t>(delay),
                                  static_cast<std::uint8_t>(delay >> 8),
                                  0,
                                  0};
  out.insert(out.end(), std::begin(control), std::end(control));
}

}  // namespace

Outcome<Bytes> raiseDelays(std::span<const std::uint8_t> gif, std::uint16_t minimum) {
  const GifLayout layout = walkGifBlocks(gif);
  if (layout.problem) return Problem{"cannot raise the delays: " + layout.problem->text};
  Bytes out(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(layout.headerSize));
  bool controlPending = false;  // a graphic control extension awaits its image
  for (const GifBlock& block : layout.blocks) {
    const auto bytes = gif.subspan(block.offset, block.size);
    switch (block.kind) {
      case GifBlockKind::graphicControl:
        appendControl(out, bytes, minimum);
        controlPending = true;
        break;
      case GifBlockKind::image:
        if (!controlPending) appendNewControl(out, minimum);
        out.insert(out.end(), bytes.begin(), bytes.end());
        controlPending = false;
        break;
      case GifBlockKind::extension:
        out.insert(out.end(), bytes.begin(), bytes.end());
        break;
    }
  }
  out.insert(out.end(), gif.begin() + static_cast<std::ptrdiff_t>(layout.end), gif.end());
  return out;
}

}  // namespace tamrivo::tool
