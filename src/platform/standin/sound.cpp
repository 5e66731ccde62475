/*
 * Passes an empty reset function to onReset during static initialisation, through registered.
 */
#include "platform/standin/sound.h"

#include "platform/standin/recorder.h"

namespace standin {
namespace {
void reset() {}
const bool registered = onReset(&reset);
}  // namespace
}  // namespace standin
