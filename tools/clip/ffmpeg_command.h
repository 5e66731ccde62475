#pragma once
// Debian's ffmpeg and ffprobe, the system's own decoders of clips, started
// safely: the clip is one argument after -i, written as "file:" and its
// absolute path so that no name is read as an option or a protocol.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/clip/child_process.h"
#include "tools/foundation/problem.h"

namespace tamrivo::tool {

enum class FfmpegProgram { ffmpeg, ffprobe };

// `program` with the options every run takes (no questions, only errors on
// its error output), then `arguments`.
Outcome<ChildProcess> startFfmpeg(FfmpegProgram program, const std::vector<std::string>& arguments);

// The clip as ffmpeg's input.
std::string clipInput(const std::filesystem::path& clip);

}  // namespace tamrivo::tool
