#pragma once
// The built tamrivo tool run as a child process, its output thrown away or
// kept.
#include <sys/types.h>

#include <string>
#include <vector>

namespace tamrivo::testing {

pid_t startTool(const std::vector<std::string>& arguments);

struct ToolRun {
  int exitCode = -1;  // -1: it did not exit normally
  long peakKilobytes = 0;
};

// Waits for a tool that startTool started: how it ended and its peak memory.
ToolRun waitForTool(pid_t tool);

// Runs the tool to its end: what it wrote to its output and error streams.
std::string toolOutput(const std::vector<std::string>& arguments);

}  // namespace tamrivo::testing
