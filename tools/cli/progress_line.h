#pragma once
// Progress of long work on one line of standard error, when that is a
// terminal and the work has taken more than about a second.
#include <chrono>
#include <ostream>

namespace tamrivo::tool {

class ProgressLine {
 public:
  ProgressLine(std::ostream& err, bool terminal,
               std::chrono::milliseconds quietFor = std::chrono::seconds(1));
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void report(const char* stage, int done, int total);
  // Takes the line away, so that a message can be written in its place.
  void clear();

 private:
  using Clock = std::chrono::steady_clock;

  std::ostream& err_;
  bool terminal_;
  std::chrono::milliseconds quietFor_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastShown_{};
  bool shown_ = false;
};

// Whether standard error goes to a terminal.
bool errorIsTerminal();

}  // namespace tamrivo::tool
