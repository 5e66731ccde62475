/*
 * Rethrows the exception being handled to sort it by type, and returns its text.
 */
#include "tools/foundation/failure.h"

#include <exception>
#include <new>

namespace tamrivo::tool {

Problem currentFailure() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return {"out of memory"};
  } catch (const std::exception& failure) {
    return {failure.what()};
  }
}

}  // namespace tamrivo::tool
