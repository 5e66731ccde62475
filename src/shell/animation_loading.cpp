#include "shell/animation_loading.h"

#include "gif/gif_parser.h"
#include "window/animation_palette.h"

namespace tamrivo {

int loadAnimation(Locator& locator, PlayerCore& core, HPALETTE& animationPalette, const char* path,
                  const char* marker) {
  const std::int32_t length = findPayload(locator, path, marker);
  if (length <= 0 || !fileHoldsPayload(locator, length)) return 0;
  PayloadBuffer gif(length);
  if (readPayload(locator, gif) == 0) return 0;
  const GifBytes bytes(gif.data, static_cast<std::size_t>(length));
  if (loadPicture(core, animationPalette, bytes) == 0) return 0;
  closeSourceFile(locator);
  return 1;
}

int loadPicture(PlayerCore& core, HPALETTE& animationPalette, GifBytes gif) {
  Animation& animation = core.animation;
  parseGif(animation, gif);
  // Without a global table there is no palette to show the frames with; the
  // frames parsed so far stay for the teardown.
  if (animation.globalColors.count == 0) return 0;

  animationPalette = createAnimationPalette(animation.globalColors);
  createBitmap(core.canvas, animation.screenWidth, animation.screenHeight);
  return 1;
}

}  // namespace tamrivo
