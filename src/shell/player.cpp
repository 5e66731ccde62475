#include "shell/player.h"

namespace tamrivo {

Player processPlayer;

}  // namespace tamrivo
