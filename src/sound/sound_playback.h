#pragma once
#include "payload/sound_extraction.h"
#include "platform/win32.h"

namespace tamrivo {

struct MidiPlayback {
  UINT midiDeviceId = 0;  // 0 when no sequencer device is open
};

void startWaveSound(const SoundTempPaths& paths);
void stopWaveSound(const SoundTempPaths& paths);
// Opens the sequencer on the MIDI file if needed and plays it, notifying `window`.
void startMidi(MidiPlayback& midi, const SoundTempPaths& paths, HWND window);
void stopMidi(MidiPlayback& midi);
// The tune, then the WAV: each holds its file open while it plays.
void stopSounds(MidiPlayback& midi, const SoundTempPaths& paths);

}  // namespace tamrivo
