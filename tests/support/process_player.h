#pragma once
// The process player in tests of the window and of start-up, which reach it
// the way the player does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gif_testing.h"
#include "support/player_file.h"

namespace tamrivo::testing {

// While it lives, processPlayer starts as in a new process; afterwards what
// it still holds (frames, canvas pixels) is given back.
class FreshProcessPlayer {
 public:
  FreshProcessPlayer();
  ~FreshProcessPlayer();
  FreshProcessPlayer(const FreshProcessPlayer&) = delete;
  FreshProcessPlayer& operator=(const FreshProcessPlayer&) = delete;
};

// True when every call matches its pattern, in which "*" stands for any text
// (a pointer the test cannot know); a failure message names the first that
// differs.
::testing::AssertionResult callsMatch(const std::vector<std::string>& calls,
                                      const std::vector<std::string>& patterns);

}  // namespace tamrivo::testing
