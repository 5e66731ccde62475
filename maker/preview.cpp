/*
 * Loads a GIF into the player's core, steps it by its frame timer and works out where it goes in
 * the view. showPreview draws the first frame at once and arms the wait for the next; each timer
 * message then comes to stepPreview, which does the same again. clearPreview ends that chain and
 * frees what the core holds, so it runs before each load.
 */
#include "maker/preview.h"

#include <algorithm>
#include <cstring>

#include "shell/animation_loading.h"

namespace tamrivo::maker {

namespace {

// The canvas is scaled and centred in the view: a frame drawn repaints all of it.
void takeStep(Preview& preview, HWND view) {
  const FrameAdvance step = advanceOnTimer(preview.timer, preview.core);
  if (step.drew) InvalidateRect(view, nullptr, FALSE);
  armNextWait(preview.timer, step.waitMilliseconds, view);
}

}  // namespace

bool showPreview(Preview& preview, std::span<const std::uint8_t> gif, HWND view) {
  clearPreview(preview);
  if (gif.empty() || gif.size() > 0x7FFFFFFF) return false;
  // A failed load may leave parts behind, so they are released before the refusal.
  if (loadPicture(preview.core, preview.animationPalette, gif) == 0 ||
      preview.core.canvas.pixels == nullptr) {
    clearPreview(preview);
    return false;
  }
  preview.showing = true;
  takeStep(preview, view);
  return true;
}

void stepPreview(Preview& preview, HWND view, WPARAM timerId) {
  if (!preview.showing || timerId != preview.timer.frameTimerId) return;
  takeStep(preview, view);
}

void clearPreview(Preview& preview) {
  cancelFrameTimer(preview.timer);
  releaseFrames(preview.core.animation);
  releaseBitmap(preview.core.canvas);
  preview.core = {};
  if (preview.animationPalette != nullptr) DeleteObject(preview.animationPalette);
  preview.animationPalette = nullptr;
  preview.showing = false;
}

Placement placePicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
  Placement place;
  place.scale = std::max(1, std::min(areaWidth / pictureWidth, areaHeight / pictureHeight));
  const auto stepsOver = [](int length, int room) { return (length + room - 1) / room; };
  // A 500 × 300 picture in a 200 × 200 area: scale 1, steps of 3 and 2 rounded up, so shrink 3,
  // size 166 × 100, placed at 17, 50.
  place.shrink = std::max(stepsOver(pictureWidth, areaWidth), stepsOver(pictureHeight, areaHeight));
  place.width = pictureWidth * place.scale / place.shrink;
  place.height = pictureHeight * place.scale / place.shrink;
  place.x = (areaWidth - place.width) / 2;
  place.y = (areaHeight - place.height) / 2;
  return place;
}

std::string scaleWords(const Placement& place) {
  // Half the divisor is added to round to the nearest: shrink 3 gives 33%, shrink 8 gives 13%.
  return "at " + std::to_string((100 * place.scale + place.shrink / 2) / place.shrink) + "%";
}

}  // namespace tamrivo::maker
