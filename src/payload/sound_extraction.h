#pragma once
#include "payload/locator.h"
#include "platform/files.h"

namespace tamrivo {

// In bytes of UTF-8.
inline constexpr int tempPathSize = 256;

// The temporary sound files; an empty path means there is no such sound.
// Each file this process made is held open until it is removed, which tells
// other players that it is in use.
struct SoundTempPaths {
  char midiTempPath[tempPathSize] = {};
  char waveTempPath[tempPathSize] = {};
  platform::FileHandle midiHold = platform::noFile;
  platform::FileHandle waveHold = platform::noFile;
};

// Copy the MIDI or WAV payload of the file at `path` to "tamrivo.mid" or
// "tamrivo.wav" in the TEMP directory (else the Windows directory), filling
// the matching path; sourceFile is closed and empty afterwards in every case.
// Another player's file of that name is left alone: the name's last letter
// becomes 1, 2, ... 9 instead. A file that no running player holds is an
// earlier player's leftover and is replaced.
void extractMidiPayload(Locator& locator, SoundTempPaths& paths, const char* path,
                        const char* marker);
void extractWavePayload(Locator& locator, SoundTempPaths& paths, const char* path,
                        const char* marker);

// Deletes the temporary files that this process made and still holds.
void removeTempFiles(SoundTempPaths& paths);

}  // namespace tamrivo
