#include "window/player.h"

namespace tamrivo {

Player processPlayer;

}  // namespace tamrivo
