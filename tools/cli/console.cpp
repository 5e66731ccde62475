#include "tools/cli/console.h"

#include <exception>
#include <new>

namespace tamrivo::tool {

int refuse(const Console& console, const Problem& problem) {
  console.error(problem.text);
  return exitRefused;
}

int runReportingFailures(const Console& console, const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return refuse(console, {"out of memory"});
  } catch (const std::exception& failure) {
    return refuse(console, {failure.what()});
  }
}

}  // namespace tamrivo::tool
