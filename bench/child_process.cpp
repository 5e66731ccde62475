#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace tamrivo::bench {

namespace {

// Spawned, not forked: fork copies the page tables of this process, which
// holds every decoded frame of the benches before, and that copy would be
// timed with the child.
pid_t spawnQuietly(const std::vector<std::string>& arguments) {
  posix_spawn_file_actions_t streams;
  posix_spawn_file_actions_init(&streams);
  posix_spawn_file_actions_addopen(&streams, STDIN_FILENO, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&streams, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&streams, STDIN_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  if (posix_spawnp(&child, argv[0], &streams, nullptr, argv.data(), environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&streams);
  return child;
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& arguments) {
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = spawnQuietly(arguments);
  if (child < 0) return run;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

std::optional<long> peakKibibytes(const std::vector<std::string>& arguments,
                                  const std::filesystem::path& report) {
  // Not our own wait4: a child's peak includes the resident pages of what it
  // was before its exec, this process. GNU time is small when it forks.
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report.string()};
  timed.insert(timed.end(), arguments.begin(), arguments.end());
  if (runChild(timed).exitCode != 0) return std::nullopt;
  long kibibytes = 0;
  if (!(std::ifstream(report) >> kibibytes)) return std::nullopt;
  return kibibytes;
}

}  // namespace tamrivo::bench
