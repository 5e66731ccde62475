/*
 * Redraws one terminal line in place by returning to its start, and blanks it again on clear or
 * destruction.
 */
#include "tools/cli/progress_line.h"

#include <unistd.h>

#include <string>

namespace tamrivo::tool {

namespace {

constexpr auto refreshEvery = std::chrono::milliseconds(100);
constexpr int lineWidth = 60;

}  // namespace

bool errorIsTerminal() { return isatty(2) != 0; }

ProgressLine::ProgressLine(std::ostream& err, bool terminal, std::chrono::milliseconds quietFor)
    : err_(err), terminal_(terminal), quietFor_(quietFor) {}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::clear() {
  if (shown_) err_ << '\r' << std::string(lineWidth, ' ') << '\r' << std::flush;
  shown_ = false;
}

void ProgressLine::report(const char* stage, int done, int total) {
  if (!terminal_) return;
  const Clock::time_point now = Clock::now();
  // With the default quiet second, a report at 1040 ms shows, one at 1100 ms is dropped and one at
  // 1140 ms shows again.
  if (now - start_ < quietFor_ || now - lastShown_ < refreshEvery) return;
  lastShown_ = now;
  shown_ = true;
  // The trailing spaces cover leftovers of a slightly longer previous text.
  err_ << '\r' << stage << " frame " << done << " of " << total << "   " << std::flush;
}

}  // namespace tamrivo::tool
