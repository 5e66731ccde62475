#pragma once
// tamrivo demo: a player of the built-in demo animation, sound and tune.
#include <filesystem>

#include "tools/cli/console.h"

namespace tamrivo::tool {

struct DemoOptions {
  std::filesystem::path out = "tamrivo-demo.exe";
  std::filesystem::path stub;  // empty: the built-in 32-bit stub
};

int runDemo(const DemoOptions& options, const Console& console);

}  // namespace tamrivo::tool
