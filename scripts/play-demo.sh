#!/usr/bin/env bash
# The main job: set up, build, and (once the tool exists) write the built-in
# demo player and play it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
for preset in win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
echo "Built the player stubs: build/win32/tamrivo-player.exe (32-bit) and build/win64/tamrivo-player.exe."
echo "The demo player comes with the tamrivo tool; nothing to play yet."
