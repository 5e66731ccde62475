/*
 * Builds the command lines of the two decoder programs, fixed options first and the caller's
 * arguments after them, and starts them as child processes.
 */
#include "tools/clip/ffmpeg_command.h"

namespace tamrivo::tool {

Outcome<ChildProcess> startFfmpeg(FfmpegProgram program,
                                  const std::vector<std::string>& arguments) {
  const std::string name = program == FfmpegProgram::ffmpeg ? "ffmpeg" : "ffprobe";
  std::vector<std::string> command{name, "-v", "error", "-hide_banner"};
  // The option belongs to ffmpeg alone, which would otherwise read key commands from standard
  // input.
  if (program == FfmpegProgram::ffmpeg) command.push_back("-nostdin");
  command.insert(command.end(), arguments.begin(), arguments.end());
  return ChildProcess::start(command, name +
                                          " is not installed: clips are decoded by Debian's "
                                          "package ffmpeg (apt-get install ffmpeg)");
}

std::string clipInput(const std::filesystem::path& clip) {
  return "file:" + std::filesystem::absolute(clip).string();
}

}  // namespace tamrivo::tool
