#pragma once
#include "payload/locator.h"

namespace tamrivo {

inline constexpr int tempPathSize = 256;

// The temporary sound files; an empty path means there is no such sound.
struct SoundTempPaths {
  char midiTempPath[tempPathSize] = {};
  char waveTempPath[tempPathSize] = {};
};

// Copy the MIDI or WAV payload of the file at `path` to "tamrivo.mid" or
// "tamrivo.wav" in the TEMP directory (else the Windows directory), filling
// the matching path; sourceFile is closed and empty afterwards in every case.
void extractMidiPayload(Locator& locator, SoundTempPaths& paths, const char* path,
                        const char* marker);
void extractWavePayload(Locator& locator, SoundTempPaths& paths, const char* path,
                        const char* marker);

// Deletes the temporary files whose paths are filled in.
void removeTempFiles(const SoundTempPaths& paths);

}  // namespace tamrivo
