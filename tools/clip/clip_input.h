#pragma once
// A clip (MP4, MOV, WebM, AVI) as pack's input: told apart by its first
// bytes, read by ffprobe, planned before any frame is decoded, then made
// into the player's GIF by the rewrite that every animation goes through,
// with its sound as the player's WAV.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/clip/clip_plan.h"
#include "tools/foundation/problem.h"
#include "tools/foundation/tool_files.h"
#include "tools/rewrite/player_rewrite.h"

namespace tamrivo::tool {

// Whether `file` starts as a clip does.
bool isClipFile(const std::filesystem::path& file);

// What pack makes of a clip: the player's GIF with its report, and the
// clip's sound as a WAV unless it has none or none is wanted.
struct ClipParts {
  PlayerRewrite rewrite;
  // "a 12 s MP4 clip of H.264, 1280x720 at 30 fps, fitted to 640x360 at 15
  // fps, AAC sound 44.1 kHz stereo", for the report
  std::string name;
  Bytes wave;
  std::string soundReport;  // "sound: the clip's AAC sound as PCM WAV, ..."
};

Outcome<ClipParts> makeClipParts(const std::filesystem::path& clip, const ClipChoices& choices,
                                 const RewriteOptions& options, int minDelay,
                                 const ProgressReport& progress);

// What `info` says of a clip: what it holds, and what pack will make of it.
Outcome<std::vector<std::string>> describeClip(const std::filesystem::path& clip,
                                               const ClipChoices& choices);

}  // namespace tamrivo::tool
