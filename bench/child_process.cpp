#include "child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace tamrivo::bench {

namespace {

[[noreturn]] void becomeQuietly(const std::vector<std::string>& arguments) {
  const int nothing = open("/dev/null", O_RDWR);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(nothing, stream);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& arguments) {
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) becomeQuietly(arguments);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

std::optional<long> peakKibibytes(const std::vector<std::string>& arguments,
                                  const std::filesystem::path& report) {
  // Not our own wait4: a forked child's peak includes the resident pages it
  // shared with this process before its exec. GNU time is small when it forks.
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report.string()};
  timed.insert(timed.end(), arguments.begin(), arguments.end());
  if (runChild(timed).exitCode != 0) return std::nullopt;
  long kibibytes = 0;
  if (!(std::ifstream(report) >> kibibytes)) return std::nullopt;
  return kibibytes;
}

}  // namespace tamrivo::bench
