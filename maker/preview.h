#pragma once
// The preview plays a GIF as the made player will: read by the player's
// parser, composited onto the player's canvas and stepped by the player's
// frame stepper and timer, in the preview's own window.
#include <cstdint>
#include <span>

#include "platform/win32.h"
#include "window/player.h"

namespace tamrivo::maker {

struct Preview {
  LoadedPicture picture;
  FrameStepper stepper;
  SoundTempPaths noSounds;  // the preview plays no sound
  bool showing = false;
};

// Replaces what the preview shows with `gif`, from its first frame, stepping
// in `window`. False, showing nothing, when the player would show nothing.
bool showPreview(Preview& preview, std::span<const std::uint8_t> gif, HWND window);
// The step that the frame timer `timerId` asks for; a timer of a GIF shown
// before is ignored.
void stepPreview(Preview& preview, HWND window, WPARAM timerId);
void clearPreview(Preview& preview);

// Where the picture goes in an area of the given size: the largest whole
// scale that fits (at least 1, so that every pixel shows whole), centred,
// or at the top left when even 1:1 does not fit.
struct Placement {
  int x = 0;
  int y = 0;
  int scale = 1;
};
Placement placePicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

}  // namespace tamrivo::maker
