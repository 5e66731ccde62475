// Progress of long work: one line on a terminal, nothing elsewhere.
#include "tools/cli/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tamrivo::tool {
namespace {

using namespace std::chrono_literals;

TEST(ProgressLine, OnATerminalShowsTheFrameAndClearsTheLineAtTheEnd) {
  std::ostringstream err;
  {
    ProgressLine progress(err, true, 0ms);
    progress.report("writing", 3, 10);
  }
  const std::string shown = err.str();
  EXPECT_EQ(shown.find("\rwriting frame 3 of 10"), 0u) << shown;
  EXPECT_EQ(shown.back(), '\r') << "the line is blanked for what follows";
}

// A warning takes the line's place, and the end blanks nothing more: a
// second blanking would leave a line of spaces after the warning.
TEST(ProgressLine, ClearedForAMessageIsNotBlankedAgainAtTheEnd) {
  std::ostringstream err;
  {
    ProgressLine progress(err, true, 0ms);
    progress.report("reading", 1, 4);
    progress.clear();
    err << "warning: late\n";
  }
  const std::string shown = err.str();
  EXPECT_EQ(shown.find("\rreading frame 1 of 4"), 0u) << shown;
  EXPECT_TRUE(shown.ends_with("\rwarning: late\n")) << shown;
}

TEST(ProgressLine, StaysQuietElsewhereAndForShortWork) {
  for (const bool terminal : {false, true}) {
    std::ostringstream err;
    {
      ProgressLine progress(err, terminal, terminal ? 1h : 0ms);
      progress.report("reading", 1, 2);
    }
    EXPECT_EQ(err.str(), "") << (terminal ? "short work on a terminal" : "not a terminal");
  }
}

}  // namespace
}  // namespace tamrivo::tool
