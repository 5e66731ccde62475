#pragma once
// What was thrown, in the words of a refusal, so that no failure ends a
// front end (the command line, the maker's worker thread) with an abort.
#include "tools/foundation/problem.h"

namespace tamrivo::tool {

// The exception being handled as a problem; call it in a catch block for
// std::exception.
Problem currentFailure();

}  // namespace tamrivo::tool
