#pragma once
// Knobs that let native tests reach the failure paths of the platform
// services; the Windows build has none of this.

namespace tamrivo::platform::testing {

// The directory that windowsDirectory() reports natively.
const char* windowsDirectoryValue();
void setWindowsDirectory(const char* path);

// After `successes` more allocations succeed, every allocation fails until
// the countdown is cleared (negative: never fail).
void failAllocationsAfter(int successes);
bool allocationShouldFail();

}  // namespace tamrivo::platform::testing
