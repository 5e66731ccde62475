/*
 * Defines resetMultimedia with an empty body; there is no state here to clear.
 */
#include "platform/standin/multimedia.h"

#include "platform/standin/recorder.h"

namespace standin {

void resetMultimedia() {}

}  // namespace standin
