/*
 * Passes an empty reset function to onReset while static objects are initialised.
 */
#include "platform/standin/scrolling.h"

#include "platform/standin/recorder.h"

namespace standin {
namespace {
void reset() {}
const bool registered = onReset(&reset);
}  // namespace
}  // namespace standin
