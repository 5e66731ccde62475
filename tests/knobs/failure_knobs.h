#pragma once
// Knobs of the POSIX file services' test build, through which native tests
// reach the services' failure paths: memory or the disk running short, and
// the Windows directory where the tests choose. The shipped build has none.
#include <cstddef>
#include <cstdint>

namespace tamrivo::platform::testing {

// Set by the tests.

// The directory that windowsDirectory() reports natively.
void setWindowsDirectory(const char* path);

// After `successes` more allocations succeed, every allocation fails until
// the countdown is cleared (negative: never fail).
void failAllocationsAfter(int successes);

// Blocks of more than `bytes` cannot be had, as in a 32-bit process; 0 lifts
// the limit.
void limitAllocationSize(std::size_t bytes);

// The disk takes only `bytes` more bytes: a write that needs more writes
// what fits and fails, as on a full disk (negative: no limit).
void limitDiskSpace(long long bytes);

// The largest block asked for since the last forgetAllocationRequests(),
// whether or not it could be had.
std::size_t largestAllocationRequest();
void forgetAllocationRequests();

// Asked by the services.

const char* windowsDirectoryValue();
// Notes the request; true when the knobs refuse it.
bool allocationRefused(std::size_t bytes);
// How many of `count` bytes the disk still takes; uses them up.
std::uint32_t diskRoomFor(std::uint32_t count);

}  // namespace tamrivo::platform::testing
