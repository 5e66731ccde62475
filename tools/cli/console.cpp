#include "tools/cli/console.h"

#include <exception>

#include "tools/player_file/failure.h"

namespace tamrivo::tool {

int runReportingFailures(const Console& console, const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::exception&) {
    console.error(currentFailure().text);
  }
  return exitRefused;
}

}  // namespace tamrivo::tool
