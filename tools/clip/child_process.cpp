/*
 * Runs a program with its output and errors on two pipes. start makes the pipes and the process,
 * and read and readAll draw the output through pump, which also empties the errors into
 * complaint_. finish then collects the exit status and turns a failure into a message. A pid or
 * descriptor of -1 means already given up, which is how moves, finish and stop keep from closing
 * or waiting twice.
 */
#include "tools/clip/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

namespace tamrivo::tool {

ChildProcess::ChildProcess(int pid, int output, int errors)
    : pid_(pid), output_(output), errors_(errors) {}

// The other object is left with -1 throughout, so its destructor neither closes these pipes nor
// kills the program.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      output_(std::exchange(other.output_, -1)),
      errors_(std::exchange(other.errors_, -1)),
      complaint_(std::move(other.complaint_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The program held so far is ended first, as overwriting pid_ would leave it running with no
    // owner. The self-assignment test above keeps this from killing the program being kept.
    stop();
    pid_ = std::exchange(other.pid_, -1);
    output_ = std::exchange(other.output_, -1);
    errors_ = std::exchange(other.errors_, -1);
    complaint_ = std::move(other.complaint_);
  }
  return *this;
}

ChildProcess::~ChildProcess() { stop(); }

std::size_t ChildProcess::read(std::span<std::uint8_t> into) {
  std::size_t filled = 0;
  // One pump may bring only part of the bytes, or none when just the errors were ready, so it is
  // repeated until the span is full or the output is over.
  while (filled < into.size() && pump(into, filled)) {
  }
  return filled;
}

Outcome<std::vector<std::uint8_t>> ChildProcess::readAll(std::size_t limit) {
  std::vector<std::uint8_t> all;
  std::vector<std::uint8_t> piece(65536);
  for (;;) {
    const std::size_t got = read(piece);
    // Tested before appending, so the result never grows beyond the limit; exactly `limit` bytes
    // still pass.
    if (all.size() + got > limit) return Problem{"more output than expected"};
    all.insert(all.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    // A short piece means the output is over. Output of exactly 65536 bytes takes a second round,
    // which gets 0.
    if (got < piece.size()) return all;
  }
}

namespace {

// Enough of a complaint for its last line, however much the program writes.
constexpr std::size_t keptComplaint = 4096;

// The last line that says something.
std::string lastLine(const std::string& text) {
  // Trailing line ends and blanks are skipped first: in "a\nb\n" the end is at 2 and the line
  // break before it at 1, which gives "b".
  std::size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return "";
  const std::size_t start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

void closeDescriptor(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

// The program's end: its exit status, or -1 when a signal ended it.
int waitFor(int pid) {
  int status = 0;
  // A signal to the tool can interrupt the wait, which is then taken up again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pipe whose ends no other program inherits.
bool openPipe(int (&ends)[2]) { return pipe2(ends, O_CLOEXEC) == 0; }

}  // namespace

Outcome<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments,
                                          const std::string& whenMissing) {
  int output[2];
  int errors[2];
  if (!openPipe(output)) return Problem{"cannot run " + arguments.at(0) + ": no pipe"};
  if (!openPipe(errors)) {
    close(output[0]);
    close(output[1]);
    return Problem{"cannot run " + arguments.at(0) + ": no pipe"};
  }
  std::vector<char*> argv;
  // The pointers borrow from `arguments`, which outlives the spawn call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With an empty standard input the program cannot wait for keys or take input meant for the
  // tool.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies made as 1 and 2 stay open in the program, while the pipe ends themselves close on
  // exec.
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The tool's own copies of the write ends must go, or reading would never come to an end of the
  // output.
  close(output[1]);
  close(errors[1]);
  if (failed != 0) {
    close(output[0]);
    close(errors[0]);
    if (failed == ENOENT) return Problem{whenMissing};
    return Problem{"cannot run " + arguments.at(0) + ": error " + std::to_string(failed)};
  }
  return ChildProcess(pid, output[0], errors[0]);
}

bool ChildProcess::pump(std::span<std::uint8_t> into, std::size_t& filled) {
  if (output_ < 0) return false;
  pollfd watched[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
  const nfds_t count = errors_ >= 0 ? 2 : 1;
  if (poll(watched, count, -1) < 0) return errno == EINTR;
  // Errors are emptied while output is awaited; a program blocked on a full error pipe would
  // otherwise never write the output awaited here.
  if (count == 2 && watched[1].revents != 0) drainErrors();
  if (watched[0].revents == 0) return true;
  const ssize_t got = ::read(output_, into.data() + filled, into.size() - filled);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  // The span has room left whenever read calls, so 0 bytes can only mean the end of the output.
  if (got == 0) {
    closeDescriptor(output_);
    return false;
  }
  filled += static_cast<std::size_t>(got);
  return true;
}

// Reads what is ready on the errors, or all of them once the output is done.
void ChildProcess::drainErrors() {
  char piece[1024];
  // While the output is open this reads once, since poll vouched for one read and a second could
  // block.
  do {
    const ssize_t got = ::read(errors_, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      closeDescriptor(errors_);
      return;
    }
    complaint_.append(piece, static_cast<std::size_t>(got));
    // Only the tail is kept: 4000 bytes and 1024 new ones lose the first 928.
    if (complaint_.size() > keptComplaint) complaint_.erase(0, complaint_.size() - keptComplaint);
  } while (output_ < 0);
}

Check ChildProcess::finish() {
  // Closing the output makes the drain below run to the end of the errors. A program still writing
  // output meets a closed pipe, so the output is to be read to its end before this.
  closeDescriptor(output_);
  if (errors_ >= 0) drainErrors();
  const int status = waitFor(std::exchange(pid_, -1));
  if (status == 0) return std::nullopt;
  const std::string said = lastLine(complaint_);
  if (!said.empty()) return Problem{said};
  return Problem{status < 0 ? "it was stopped" : "it failed with code " + std::to_string(status)};
}

void ChildProcess::stop() {
  closeDescriptor(output_);
  closeDescriptor(errors_);
  // Passing -1 to kill would signal every process it may reach. The wait after it leaves no zombie
  // behind.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitFor(std::exchange(pid_, -1));
  }
}

}  // namespace tamrivo::tool
