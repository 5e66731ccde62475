#pragma once
// The preview plays a GIF as the made player will: a front end of the
// player's core (its parser, canvas, compositing and clock) with a frame
// timer of its own, in the preview's own window. It plays no sound.
#include <cstdint>
#include <span>
#include <string>

#include "platform/win32.h"
#include "player_core/player_core.h"
#include "window/frame_stepper.h"

namespace tamrivo::maker {

struct Preview {
  PlayerCore core;
  HPALETTE animationPalette = nullptr;
  FrameTimer timer;
  bool showing = false;
};

// Replaces what the preview shows with `gif`, from its first frame, stepping
// in `view`. False, showing nothing, when the player would show nothing.
bool showPreview(Preview& preview, std::span<const std::uint8_t> gif, HWND view);
// The step that the frame timer `timerId` asks for, long frames waited for
// whole as the player waits for them; a timer of a GIF shown before is
// ignored.
void stepPreview(Preview& preview, HWND view, WPARAM timerId);
void clearPreview(Preview& preview);

// Where the picture goes in an area of the given size, centred: at the
// largest whole scale that fits, or when even 1:1 does not fit, every
// shrink-th pixel of each row and column, the smallest such step that fits.
// Either way each pixel shown is one of the picture's, whole.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;  // on the screen
  int height = 0;
  int scale = 1;   // each pixel as scale × scale
  int shrink = 1;  // or one pixel of each shrink × shrink
};
Placement placePicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

// The scale in words: "at 100%", "at 300%", "at 25%".
std::string scaleWords(const Placement& place);

}  // namespace tamrivo::maker
