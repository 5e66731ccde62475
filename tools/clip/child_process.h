#pragma once
// A program of the system run with an argument vector, never through a
// shell, so that no file name is ever read as a command. Its output is read
// through a pipe as it writes it, its complaints are kept for a message, and
// it is ended and waited for when its owner lets go of it: no process
// outlives the tool.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/foundation/problem.h"

namespace tamrivo::tool {

class ChildProcess {
 public:
  // Starts the program `arguments[0]`, looked up on PATH; `whenMissing` is
  // the problem when there is no such program.
  static Outcome<ChildProcess> start(const std::vector<std::string>& arguments,
                                     const std::string& whenMissing);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Fills `into` from the program's output; fewer bytes only at its end.
  std::size_t read(std::span<std::uint8_t> into);
  // The rest of its output, up to `limit` bytes; more than that is a problem.
  Outcome<std::vector<std::uint8_t>> readAll(std::size_t limit);
  // Waits for the program to end: nothing when it succeeded, else the last
  // line it complained with.
  Check finish();

 private:
  ChildProcess(int pid, int output, int errors);
  // Moves what is ready on the output into `into` and keeps what comes on
  // the errors; false when the output has ended.
  bool pump(std::span<std::uint8_t> into, std::size_t& filled);
  void drainErrors();
  void stop();

  int pid_ = -1;
  int output_ = -1;
  int errors_ = -1;
  std::string complaint_;  // the tail of what it wrote on its errors
};

}  // namespace tamrivo::tool
