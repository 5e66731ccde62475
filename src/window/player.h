#pragma once
#include "payload/locator.h"
#include "payload/sound_extraction.h"
#include "platform/win32.h"
#include "shell/animation_loading.h"
#include "sound/sound_playback.h"
#include "window/frame_stepper.h"

namespace tamrivo {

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

// The process's one player. The window procedure finds it here, since a
// window carries no pointer to it.
extern Player processPlayer;

}  // namespace tamrivo
