#include "window/player.h"

#include <new>

namespace tamrivo {

namespace {

// Zeroed storage rather than an initialised object: the player's initial
// values (no file is -1) would put its 4 KB scan buffer into every player.
union ProcessPlayerStorage {
  constexpr ProcessPlayerStorage() : unstarted() {}
  char unstarted;
  Player player;
};
constinit ProcessPlayerStorage storage;

}  // namespace

constinit Player& processPlayer = storage.player;

Player& startProcessPlayer() { return *new (&storage.player) Player(); }

}  // namespace tamrivo
