#include "sound/sound_playback.h"

#include "platform/wide_text.h"

namespace tamrivo {

namespace {

bool isEmpty(const char* path) { return path[0] == '\0'; }

// The temporary paths are UTF-8; the sound calls take them wide, since the
// ANSI ones give "?" for characters outside the system code page.

// Fills midiDeviceId; false (and it stays 0) when the sequencer refuses the file.
bool openSequencer(MidiPlayback& midi, const char* midiPath) {
  const platform::WideText element = platform::widened(midiPath);
  MCI_OPEN_PARMSW open = {};
  open.lpstrDeviceType = L"sequencer";
  open.lpstrElementName = element.c_str();
  if (mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
                      reinterpret_cast<DWORD_PTR>(&open)) != 0) {
    return false;
  }
  midi.midiDeviceId = open.wDeviceID;
  return true;
}

void closeSequencer(MidiPlayback& midi) {
  mciSendCommandW(midi.midiDeviceId, MCI_CLOSE, 0, 0);
  midi.midiDeviceId = 0;
}

}  // namespace

void startWaveSound(const SoundTempPaths& paths) {
  if (isEmpty(paths.waveTempPath)) return;
  // NOSTOP: a wave still playing finishes rather than restarting at each wrap.
  // NODEFAULT: a file gone missing plays nothing rather than the system sound.
  PlaySoundW(platform::widened(paths.waveTempPath).c_str(), nullptr,
             SND_FILENAME | SND_NOSTOP | SND_ASYNC | SND_NODEFAULT);
}

void stopWaveSound(const SoundTempPaths& paths) {
  if (isEmpty(paths.waveTempPath)) return;
  PlaySoundW(nullptr, nullptr, 0);
}

void startMidi(MidiPlayback& midi, const SoundTempPaths& paths, HWND window) {
  if (isEmpty(paths.midiTempPath)) return;
  if (midi.midiDeviceId == 0 && !openSequencer(midi, paths.midiTempPath)) return;
  MCI_PLAY_PARMS play = {};
  // MCI takes the notification window from the low word.
  play.dwCallback = LOWORD(reinterpret_cast<DWORD_PTR>(window));
  if (mciSendCommandW(midi.midiDeviceId, MCI_PLAY, MCI_NOTIFY,
                      reinterpret_cast<DWORD_PTR>(&play)) != 0) {
    // Without a play no notice will come to close the device later.
    closeSequencer(midi);
  }
}

void stopMidi(MidiPlayback& midi) {
  if (midi.midiDeviceId == 0) return;
  mciSendCommandW(midi.midiDeviceId, MCI_STOP, 0, 0);
  closeSequencer(midi);
}

void stopSounds(MidiPlayback& midi, const SoundTempPaths& paths) {
  stopMidi(midi);
  stopWaveSound(paths);
}

}  // namespace tamrivo
