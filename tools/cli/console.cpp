/*
 * Turns a problem, or a standard exception that escapes a command, into one error line and the
 * exit code of a refusal.
 */
#include "tools/cli/console.h"

#include <exception>

#include "tools/foundation/failure.h"

namespace tamrivo::tool {

int refuse(const Console& console, const Problem& problem) {
  console.error(problem.text);
  return exitRefused;
}

int runReportingFailures(const Console& console, const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::exception&) {
    return refuse(console, currentFailure());
  }
}

}  // namespace tamrivo::tool
