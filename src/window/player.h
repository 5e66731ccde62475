#pragma once
#include "gif/animation.h"
#include "payload/locator.h"
#include "payload/sound_extraction.h"
#include "platform/win32.h"
#include "sound/sound_playback.h"
#include "window/frame_stepper.h"

namespace tamrivo {

// What a successful load leaves: the animation, its palette and the canvas.
struct LoadedPicture {
  Animation animation = {};
  HPALETTE animationPalette = nullptr;
  IndexedBitmap canvas = {};
};

// Everything the player holds from start-up to teardown. Each piece starts
// empty, so the teardown is safe after an early exit at any point.
struct Player {
  HINSTANCE appInstance = nullptr;
  Locator locator;
  SoundTempPaths sounds;
  LoadedPicture picture;
  FrameStepper stepper;
  MidiPlayback midi;
};

// The process's one player, reached by runPlayer and the window procedure
// alone (a window carries no pointer to it); what they call takes its pieces.
// Nothing in it is valid before startProcessPlayer.
extern Player& processPlayer;

// Makes processPlayer anew, every piece empty, and returns it.
Player& startProcessPlayer();

}  // namespace tamrivo
