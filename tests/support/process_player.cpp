/*
 * Sets up the global processPlayer for a test and compares recorded calls with patterns. The
 * constructor runs start-up on that one object and the destructor releases what it then holds, so
 * lifetimes of two FreshProcessPlayers must not overlap.
 */
#include "support/process_player.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <memory>

#include "window/player.h"

namespace tamrivo::testing {

FreshProcessPlayer::FreshProcessPlayer() { startProcessPlayer(); }

FreshProcessPlayer::~FreshProcessPlayer() {
  releaseFrames(processPlayer.core.animation);
  releaseBitmap(processPlayer.core.canvas);
  closeSourceFile(processPlayer.locator);
}

::testing::AssertionResult callsMatch(const std::vector<std::string>& calls,
                                      const std::vector<std::string>& patterns) {
  for (std::size_t i = 0; i < calls.size() && i < patterns.size(); ++i) {
    // FNM_NOESCAPE makes a backslash in a pattern stand for itself, while "?" and "[" still act as
    // wildcards.
    if (fnmatch(patterns[i].c_str(), calls[i].c_str(), FNM_NOESCAPE) != 0) {
      return ::testing::AssertionFailure()
             << "call " << i << " is " << calls[i] << ", expected " << patterns[i];
    }
  }
  if (calls.size() != patterns.size()) {
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << calls.size() << " calls, expected " << patterns.size() << "; calls:";
    for (const auto& call : calls) failure << "\n  " << call;
    return failure;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tamrivo::testing
