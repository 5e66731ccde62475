/*
 * Defines resetUser with an empty body; there is no state here to clear.
 */
#include "platform/standin/user.h"

#include "platform/standin/recorder.h"

namespace standin {

void resetUser() {}

}  // namespace standin
