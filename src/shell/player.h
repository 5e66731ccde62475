#pragma once
#include <string>

#include "payload/animation_loading.h"
#include "payload/locator.h"
#include "payload/sound_extraction.h"
#include "picture/frame_stepper.h"
#include "platform/win32.h"
#include "sound/sound_playback.h"

namespace tamrivo {

// Everything the player holds from start-up to teardown. Each piece starts
// empty, so the teardown is safe after an early exit at any point.
struct Player {
  HINSTANCE appInstance = nullptr;
  std::string modulePath;  // UTF-8, as the lookups take it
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
