/*
 * Forks the tool with its output and error streams joined on one descriptor, either the null
 * device or a pipe. toolOutput reads the pipe to its end before it waits, because a tool facing a
 * full pipe would block and never exit.
 */
#include "support/tool_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamrivo::testing {

namespace {

pid_t startToolWriting(const std::vector<std::string>& arguments, int output) {
  std::vector<char*> argv{const_cast<char*>(TAMRIVO_TOOL)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The copies made by dup2 survive execv, while the close-on-exec originals do not.
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    execv(TAMRIVO_TOOL, argv.data());
    // Reached only when execv fails; _exit skips the exit handlers inherited from the test
    // process.
    _exit(127);
  }
  return child;
}

}  // namespace

pid_t startTool(const std::vector<std::string>& arguments) {
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child = startToolWriting(arguments, nowhere);
  close(nowhere);
  return child;
}

std::string toolOutput(const std::vector<std::string>& arguments) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return "";
  const pid_t child = startToolWriting(arguments, ends[1]);
  // While the parent held this write end, read would never report the end of the output.
  close(ends[1]);
  std::string output;
  char piece[4096];
  for (ssize_t got; (got = read(ends[0], piece, sizeof piece)) > 0;) output.append(piece, got);
  close(ends[0]);
  waitForTool(child);
  return output;
}

ToolRun waitForTool(pid_t tool) {
  int status = 0;
  rusage usage{};
  ToolRun run;
  if (wait4(tool, &status, 0, &usage) == tool && WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
  }
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

}  // namespace tamrivo::testing
