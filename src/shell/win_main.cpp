#include "platform/win32.h"
#include "shell/player_main.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  return tamrivo::runPlayer(instance, showCommand);
}
