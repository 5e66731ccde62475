#include "support/tool_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamrivo::testing {

pid_t startTool(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(TAMRIVO_TOOL)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
    execv(TAMRIVO_TOOL, argv.data());
    _exit(127);
  }
  return child;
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
