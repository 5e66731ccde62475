#pragma once
#include "platform/win32.h"

namespace tamrivo {

// The whole life of the process player: start-up, the message loop and the
// teardown. Returns the exit code, 0 on every path.
int runPlayer(HINSTANCE instance, int showCommand);

}  // namespace tamrivo
