/*
 * Turns a GIF colour table into a Windows logical palette, entry by entry, in a fixed record.
 */
#include "window/animation_palette.h"

#include <cstddef>

namespace tamrivo {

namespace {

// A LOGPALETTE with room for the largest colour table.
struct PaletteRecord {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[256];
};
// CreatePalette reads the record through a LOGPALETTE pointer, so the entries must begin at the
// same offset.
static_assert(offsetof(PaletteRecord, palPalEntry) == offsetof(LOGPALETTE, palPalEntry));

}  // namespace

HPALETTE createAnimationPalette(const ColorTable& table) {
  PaletteRecord record;
  record.palVersion = 0x300;
  record.palNumEntries = static_cast<WORD>(table.count);
  // At most 256 entries fit the record.
  for (std::int32_t i = 0; i < table.count; ++i) {
    const std::uint32_t color = table.colors[i];  // 0x00BBGGRR
    // For example, 0x00332211 becomes red 0x11, green 0x22, blue 0x33.
    record.palPalEntry[i] =
        PALETTEENTRY{static_cast<BYTE>(color & 0xFF), static_cast<BYTE>((color >> 8) & 0xFF),
                     static_cast<BYTE>((color >> 16) & 0xFF), 0};
  }
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&record));
}

}  // namespace tamrivo
