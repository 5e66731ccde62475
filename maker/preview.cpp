#include "maker/preview.h"

#include <algorithm>
#include <cstring>

#include "shell/animation_loading.h"

namespace tamrivo::maker {

bool showPreview(Preview& preview, std::span<const std::uint8_t> gif, HWND window) {
  clearPreview(preview);
  if (gif.empty() || gif.size() > 0x7FFFFFFF) return false;
  if (loadPicture(preview.picture, gif) == 0 || preview.picture.canvas.pixels == nullptr) {
    clearPreview(preview);
    return false;
  }
  preview.showing = true;
  stepFrame(preview.stepper, preview.picture.animation, preview.picture.canvas, preview.noSounds,
            window);
  return true;
}

void stepPreview(Preview& preview, HWND window, WPARAM timerId) {
  if (!preview.showing || timerId != preview.stepper.frameTimerId) return;
  stepFrame(preview.stepper, preview.picture.animation, preview.picture.canvas, preview.noSounds,
            window);
}

void clearPreview(Preview& preview) {
  cancelFrameTimer(preview.stepper);
  preview.stepper.currentFrameIndex = -1;
  releaseFrames(preview.picture.animation);
  preview.picture.animation = {};
  if (preview.picture.animationPalette != nullptr) DeleteObject(preview.picture.animationPalette);
  preview.picture.animationPalette = nullptr;
  releaseBitmap(preview.picture.canvas);
  preview.picture.canvas = {};
  preview.showing = false;
}

Placement placePicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
  Placement place;
  place.scale = std::max(1, std::min(areaWidth / pictureWidth, areaHeight / pictureHeight));
  const auto stepsOver = [](int length, int room) { return (length + room - 1) / room; };
  place.shrink = std::max(stepsOver(pictureWidth, areaWidth), stepsOver(pictureHeight, areaHeight));
  place.width = pictureWidth * place.scale / place.shrink;
  place.height = pictureHeight * place.scale / place.shrink;
  place.x = (areaWidth - place.width) / 2;
  place.y = (areaHeight - place.height) / 2;
  return place;
}

std::string scaleWords(const Placement& place) {
  return "at " + std::to_string((100 * place.scale + place.shrink / 2) / place.shrink) + "%";
}

}  // namespace tamrivo::maker
