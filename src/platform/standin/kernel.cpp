/*
 * Defines resetKernel with an empty body; there is no state here to clear.
 */
#include "platform/standin/kernel.h"

#include "platform/standin/recorder.h"

namespace standin {

void resetKernel() {}

}  // namespace standin
