#pragma once
#include "payload/locator.h"
#include "payload/sound_extraction.h"
#include "platform/win32.h"
#include "player_core/player_core.h"
#include "sound/sound_playback.h"
#include "window/frame_stepper.h"

namespace tamrivo {

// Everything the player holds from start-up to teardown. Each piece starts
// empty, so the teardown is safe after an early exit at any point.
struct Player {
  HINSTANCE appInstance = nullptr;
  Locator locator;
  SoundTempPaths sounds;
  PlayerCore core;  // the animation, the canvas and the clock
  HPALETTE animationPalette = nullptr;
  FrameTimer frameTimer;
  MidiPlayback midi;
};

// The process's one player, reached by runPlayer and the window procedure
// alone (a window carries no pointer to it); what they call takes its pieces.
// Nothing in it is valid before startProcessPlayer.
extern Player& processPlayer;

// Makes processPlayer anew, every piece empty, and returns it.
Player& startProcessPlayer();

}  // namespace tamrivo
