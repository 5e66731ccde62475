#pragma once
// Knobs that let native tests reach the failure paths of the platform
// services; the Windows build has none of this.
#include <cstddef>
#include <cstdint>

namespace tamrivo::platform::testing {

// The directory that windowsDirectory() reports natively.
const char* windowsDirectoryValue();
void setWindowsDirectory(const char* path);

// After `successes` more allocations succeed, every allocation fails until
// the countdown is cleared (negative: never fail).
void failAllocationsAfter(int successes);
bool allocationShouldFail();

// Blocks of more than `bytes` cannot be had, as in a 32-bit process; 0 lifts
// the limit.
void limitAllocationSize(std::size_t bytes);
bool allocationTooLarge(std::size_t bytes);

// The disk takes only `bytes` more bytes: a write that needs more writes
// what fits and fails, as on a full disk (negative: no limit).
void limitDiskSpace(long long bytes);
// How many of `count` bytes the disk still takes; uses them up.
std::uint32_t takeDiskSpace(std::uint32_t count);

// The largest block asked for since the last forgetAllocationRequests(),
// whether or not it could be had.
void noteAllocationRequest(std::size_t bytes);
std::size_t largestAllocationRequest();
void forgetAllocationRequests();

}  // namespace tamrivo::platform::testing
