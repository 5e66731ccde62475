#pragma once
// An MP3 put into a WAV as it is, for Windows' MP3 codec to decode: the
// format WAVE_FORMAT_MPEGLAYER3, a "fact" chunk with the sample count, and
// the sound frames byte for byte in "data". Nothing is re-encoded, so the
// WAV is about as large as the MP3.
#include <cstdint>

#include "tools/foundation/byte_source.h"
#include "tools/sound/mpeg_audio.h"

namespace tamrivo::tool {

// The WAV's chunks before the frames: "RIFF", "fmt ", "fact" and the
// "data" chunk's header.
Bytes mp3WaveHeader(const Mp3Stream& stream);

// The whole WAV, its frames read from `mp3` (where readMp3 found them) as
// it is written, so that a large sound costs no more memory than a small one.
ByteSource mp3AsWave(const ByteSource& mp3, const Mp3Stream& stream);

}  // namespace tamrivo::tool
