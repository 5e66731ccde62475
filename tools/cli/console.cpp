#include "tools/cli/console.h"

#include <exception>
#include <new>

namespace tamrivo::tool {

int runReportingFailures(const Console& console, const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    console.error("out of memory");
  } catch (const std::exception& failure) {
    console.error(failure.what());
  }
  return exitRefused;
}

}  // namespace tamrivo::tool
