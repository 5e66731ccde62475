#pragma once
// Logical palettes: made, selected into device contexts, realised, deleted.
#include <map>
#include <vector>

#include "standin/types.h"

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];  // palNumEntries of them, as on Windows
};

// Records "CreatePalette({palVersion, palNumEntries})" and keeps the entries;
// a new handle per palette, or null when told to fail.
HPALETTE CreatePalette(const LOGPALETTE* plpal);
// Returns the palette selected before (at first the default palette); null
// for a palette that does not exist.
HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
// Returns the number of entries of the palette selected into hdc.
UINT RealizePalette(HDC hdc);
// Deletes a palette of CreatePalette's; FALSE for any other handle.
BOOL DeleteObject(HGDIOBJ ho);

namespace standin {

struct CreatedPalette {
  WORD palVersion;
  std::vector<PALETTEENTRY> entries;
  bool deleted;
};

// Every palette made since the reset, by handle; deleted ones stay, marked.
const std::map<HPALETTE, CreatedPalette>& createdPalettes();
// What each device context starts with selected.
HPALETTE defaultPalette();
HPALETTE selectedPalette(HDC dc);

}  // namespace standin
