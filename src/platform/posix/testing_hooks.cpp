/*
 * Holds the settings behind the failure knobs in file-level variables that keep their values
 * between calls. Setters store a limit, and the matching query answers from it;
 * allocationShouldFail and takeDiskSpace also use it up, so each call affects the next. The
 * largest request is tracked separately from the limits.
 */
#include "platform/posix/testing_hooks.h"

#include <algorithm>
#include <string>

namespace tamrivo::platform::testing {

namespace {
std::string windowsDirectoryPath = "/tmp";
int allocationsBeforeFailure = -1;
std::size_t largestAllocation = 0;
std::size_t largestRequest = 0;
long long diskSpace = -1;
}  // namespace

const char* windowsDirectoryValue() { return windowsDirectoryPath.c_str(); }
void setWindowsDirectory(const char* path) { windowsDirectoryPath = path; }

void failAllocationsAfter(int successes) { allocationsBeforeFailure = successes; }

bool allocationShouldFail() {
  if (allocationsBeforeFailure < 0) return false;
  // The counter stays at 0, so refusals go on: after failAllocationsAfter(2), two calls return
  // false and later ones true.
  if (allocationsBeforeFailure == 0) return true;
  --allocationsBeforeFailure;
  return false;
}

void limitAllocationSize(std::size_t bytes) { largestAllocation = bytes; }

bool allocationTooLarge(std::size_t bytes) {
  return largestAllocation != 0 && bytes > largestAllocation;
}

void limitDiskSpace(long long bytes) { diskSpace = bytes; }

std::uint32_t takeDiskSpace(std::uint32_t count) {
  if (diskSpace < 0) return count;
  // With 10 bytes left, a request for 16 takes 10 and the next takes 0; the minimum never exceeds
  // count, so the cast loses nothing.
  const auto taken = static_cast<std::uint32_t>(std::min<long long>(count, diskSpace));
  diskSpace -= taken;
  return taken;
}

void noteAllocationRequest(std::size_t bytes) { largestRequest = std::max(largestRequest, bytes); }
std::size_t largestAllocationRequest() { return largestRequest; }
void forgetAllocationRequests() { largestRequest = 0; }

}  // namespace tamrivo::platform::testing
