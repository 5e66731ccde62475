#include "shell/animation_loading.h"

#include <cstddef>

#include "gif/gif_parser.h"

namespace tamrivo {

namespace {

// A LOGPALETTE with room for the largest colour table.
struct PaletteRecord {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[256];
};
static_assert(offsetof(PaletteRecord, palPalEntry) == offsetof(LOGPALETTE, palPalEntry));

// Palette index i is GIF colour i, so frame pixels need no translation.
HPALETTE createAnimationPalette(const ColorTable& table) {
  PaletteRecord record;
  record.palVersion = 0x300;
  record.palNumEntries = static_cast<WORD>(table.count);
  for (std::int32_t i = 0; i < table.count; ++i) {
    const std::uint32_t color = table.colors[i];  // 0x00BBGGRR
    record.palPalEntry[i] =
        PALETTEENTRY{static_cast<BYTE>(color & 0xFF), static_cast<BYTE>((color >> 8) & 0xFF),
                     static_cast<BYTE>((color >> 16) & 0xFF), 0};
  }
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&record));
}

}  // namespace

int loadAnimation(Locator& locator, LoadedPicture& picture, const char* path, const char* marker) {
  const std::int32_t length = findPayload(locator, path, marker);
  if (length <= 0 || !fileHoldsPayload(locator, length)) return 0;
  PayloadBuffer gif(length);
  if (readPayload(locator, gif) == 0) return 0;

  Animation& animation = picture.animation;
  parseGif(animation, gif);
  // Without a global table there is no palette to show the frames with; the
  // frames parsed so far stay for the teardown.
  if (animation.globalColors.count == 0) return 0;

  picture.animationPalette = createAnimationPalette(animation.globalColors);
  createBitmap(picture.canvas, animation.screenWidth, animation.screenHeight);
  closeSourceFile(locator);
  return 1;
}

}  // namespace tamrivo
