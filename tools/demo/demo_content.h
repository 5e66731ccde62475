#pragma once
// The built-in demo, drawn and synthesised here: a bouncing ball, the sound
// of its bounce and a little tune.
#include "tools/foundation/tool_files.h"
#include "tools/gif/gif_encoder.h"

namespace tamrivo::tool {

// A looping animation of a ball bouncing on a meadow; frame 0 is the bounce.
GifPicture demoAnimation();

// A short "boing", 16-bit mono PCM in a RIFF/WAVE file.
Bytes demoSound();

// A Standard MIDI File (format 0) with a short melody.
Bytes demoTune();

}  // namespace tamrivo::tool
