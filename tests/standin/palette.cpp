/*
 * Models palettes as two maps: what was created, by handle, and which handle each device context
 * has selected. The calls log themselves before they check anything, so refused calls show up in
 * the log too. Deleting only marks an entry, and the recorder's reset empties both maps.
 */
#include "standin/palette.h"

#include <cstdint>
#include <sstream>

#include "standin/recorder.h"

namespace standin {
namespace {

constexpr std::uintptr_t defaultPaletteHandle = 0x50000;

std::map<HPALETTE, CreatedPalette> palettes;
std::map<HDC, HPALETTE> selections;

void reset() {
  palettes.clear();
  selections.clear();
}
// Initialising this constant registers the reset hook, so no test has to do it.
const bool registered = onReset(&reset);

void recordCreate(const LOGPALETTE* palette) {
  std::ostringstream out;
  out << "CreatePalette(";
  if (palette == nullptr) {
    out << "null";
  } else {
    out << '{' << palette->palVersion << ", " << palette->palNumEntries << '}';
  }
  out << ')';
  recordText(out.str());
}

// Entries are not erased before a reset, so the map's size gives a fresh handle each time:
// 0x50001, then 0x50002. The default palette's 0x50000 is never handed out.
HPALETTE newPaletteHandle() {
  return reinterpret_cast<HPALETTE>(defaultPaletteHandle + palettes.size() + 1);
}

bool isLivePalette(HPALETTE palette) {
  if (palette == defaultPalette()) return true;
  const auto found = palettes.find(palette);
  return found != palettes.end() && !found->second.deleted;
}

}  // namespace

const std::map<HPALETTE, CreatedPalette>& createdPalettes() { return palettes; }

HPALETTE defaultPalette() { return reinterpret_cast<HPALETTE>(defaultPaletteHandle); }

HPALETTE selectedPalette(HDC dc) {
  const auto found = selections.find(dc);
  return found == selections.end() ? defaultPalette() : found->second;
}

}  // namespace standin

HPALETTE CreatePalette(const LOGPALETTE* plpal) {
  standin::recordCreate(plpal);
  // A null argument returns before shouldFail is asked, so it does not use up a one-time failure.
  if (plpal == nullptr || standin::shouldFail("CreatePalette")) return nullptr;
  const HPALETTE palette = standin::newPaletteHandle();
  standin::palettes[palette] = standin::CreatedPalette{
      plpal->palVersion,
      std::vector<PALETTEENTRY>(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries),
      false};
  return palette;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
  standin::record("SelectPalette", hdc, hPal, bForceBkgd);
  // A dead or unknown handle is refused before the selection is touched.
  if (!standin::isLivePalette(hPal)) return nullptr;
  const HPALETTE previous = standin::selectedPalette(hdc);
  standin::selections[hdc] = hPal;
  return previous;
}

UINT RealizePalette(HDC hdc) {
  standin::record("RealizePalette", hdc);
  // The default palette has no map entry and so realises 0 entries; a palette deleted while
  // selected still gives its count.
  const auto found = standin::palettes.find(standin::selectedPalette(hdc));
  return found == standin::palettes.end() ? 0 : static_cast<UINT>(found->second.entries.size());
}

BOOL DeleteObject(HGDIOBJ ho) {
  standin::record("DeleteObject", ho);
  const auto found = standin::palettes.find(static_cast<HPALETTE>(ho));
  if (found == standin::palettes.end() || found->second.deleted) return FALSE;
  found->second.deleted = true;
  return TRUE;
}
