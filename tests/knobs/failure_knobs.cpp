/*
 * Keeps the knob settings in file-scope variables, each in force until its setter is called again.
 * Asking also changes them: an allocation query raises the recorded peak and may use up the
 * countdown, and a disk query uses up room.
 */
#include "knobs/failure_knobs.h"

#include <algorithm>
#include <string>

namespace tamrivo::platform::testing {

namespace {
std::string windowsDirectoryPath = "/tmp";
int allocationsBeforeFailure = -1;
std::size_t largestAllocation = 0;
std::size_t largestRequest = 0;
long long diskSpace = -1;

bool allocationShouldFail() {
  if (allocationsBeforeFailure < 0) return false;
  // Zero stays zero: after failAllocationsAfter(2) the count goes 2, 1, 0, and the third request
  // fails like those after it.
  if (allocationsBeforeFailure == 0) return true;
  --allocationsBeforeFailure;
  return false;
}
}  // namespace

void setWindowsDirectory(const char* path) { windowsDirectoryPath = path; }
void failAllocationsAfter(int successes) { allocationsBeforeFailure = successes; }
void limitAllocationSize(std::size_t bytes) { largestAllocation = bytes; }
void limitDiskSpace(long long bytes) { diskSpace = bytes; }
std::size_t largestAllocationRequest() { return largestRequest; }
void forgetAllocationRequests() { largestRequest = 0; }

const char* windowsDirectoryValue() { return windowsDirectoryPath.c_str(); }

bool allocationRefused(std::size_t bytes) {
  largestRequest = std::max(largestRequest, bytes);
  const bool tooLarge = largestAllocation != 0 && bytes > largestAllocation;
  return tooLarge || allocationShouldFail();
}

std::uint32_t diskRoomFor(std::uint32_t count) {
  if (diskSpace < 0) return count;
  // With 10 bytes left, a count of 16 gets 10 and leaves 0, which still limits.
  const auto taken = static_cast<std::uint32_t>(std::min<long long>(count, diskSpace));
  diskSpace -= taken;
  return taken;
}

}  // namespace tamrivo::platform::testing
