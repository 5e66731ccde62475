#include "payload/head_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace tamrivo {
namespace {

// Straight from the definition: a "*" followed by the first letter, or a
// "*" in the last byte.
const char* candidateByDefinition(const char* from, const char* end, char first) {
  for (const char* at = from; at < end; ++at) {
    if (*at == '*' && (at + 1 == end || at[1] == first)) return at;
  }
  return end;
}

// Every stretch length and start offset, over bytes where stars, first
// letters and their pairs are common, so that wide registers meet candidates
// in every lane and at both ends.
TEST(HeadSearch, EveryWayFindsTheFirstCandidate) {
  std::mt19937 random(11);
  const std::string letters = "*G*Gxy";
  std::string bytes(300, ' ');
  for (int run = 0; run < 200; ++run) {
    for (char& byte : bytes) byte = letters[random() % letters.size()];
    // Stretches without any candidate as well.
    if (run % 4 == 0) std::replace(bytes.begin(), bytes.end(), 'G', 'x');
    for (std::size_t start = 0; start < 40; ++start) {
      for (std::size_t length : {0u, 1u, 2u, 31u, 32u, 33u, 34u, 64u, 65u, 200u, 260u}) {
        const char* from = bytes.data() + start;
        const char* end = from + length;
        const char* expected = candidateByDefinition(from, end, 'G');
        ASSERT_EQ(findHeadCandidateBytewise(from, end, 'G'), expected) << run << " " << start;
        ASSERT_EQ(findHeadCandidate(from, end, 'G'), expected) << run << " " << start;
        const char* wide = findHeadCandidateWide(from, end, 'G');
        if (wide != nullptr) {
          ASSERT_EQ(wide, expected) << run << " " << start;
        }
      }
    }
  }
}

TEST(HeadSearch, WideRegistersAreTestedOnThisMachineWhenItHasThem) {
  const std::string bytes(100, '*');
  const char* wide = findHeadCandidateWide(bytes.data(), bytes.data() + bytes.size(), 'G');
  if (wide == nullptr) GTEST_SKIP() << "this processor has no 32-byte registers";
  EXPECT_EQ(wide, bytes.data() + bytes.size() - 1) << "only the last star can start a head";
}

}  // namespace
}  // namespace tamrivo
