#!/usr/bin/env bash
# The main job: set up, build, write the built-in demo player with
# `tamrivo demo`, and play it under Wine: in a window on a desktop, or under
# Xvfb on a machine without a display, saving a screenshot of the playing
# window and closing it again.
set -euo pipefail
cd "$(dirname "$0")/.."

out=out
screenshot="$out/demo-screenshot.png"
wine_log="$out/demo-wine.log"  # Wine's own chatter (no sound device, and the like)
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
title='^Quenlor Animation Player$'

# Inside the Xvfb session: start the player, wait for its window, let the
# animation run a moment, take the screenshot, close the window as its close
# box would, and wait for the player to end.
capture() {
  local wine=$1 player=$2 window="" pid
  "$wine" "$player" 2>>"$wine_log" &
  pid=$!
  for _ in $(seq 1 100); do
    window=$(xdotool search --name "$title" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$window" ]; then
    echo "play-demo: the player showed no window (Wine's messages: $wine_log)" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  sleep 2
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
  echo "play-demo: screenshot of $player playing: $screenshot"
  xdotool windowfocus --sync "$window"
  xdotool key alt+F4
  local status=0
  wait "$pid" || status=$?
  echo "play-demo: the player closed with exit code $status"
  return "$status"
}

if [ "${1:-}" = --capture ]; then
  capture "$2" "$3"
  exit
fi

bash scripts/setup.sh

# The 32-bit player first: the tool carries it as its built-in stub.
for preset in win32 win64 native; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  if [ "$preset" = native ]; then
    cmake --build --preset native --target tamrivo
  else
    cmake --build --preset "$preset"
  fi
done

mkdir -p "$out"
tool=build/native/tools/tamrivo
"$tool" demo -o "$out/tamrivo-demo.exe"
"$tool" demo -o "$out/tamrivo-demo-x86_64.exe" --stub build/win64/tamrivo-player.exe

# Windows programs run under Wine; a 32-bit one needs 32-bit Wine, which
# machines that cannot run 32-bit programs lack.
if ! why=$(bash scripts/runs-32-bit-programs.sh); then
  wine=$wine64
  player="$out/tamrivo-demo-x86_64.exe"
  echo "play-demo: $why; playing the x86_64 twin, $player" \
    "(the 32-bit player is $out/tamrivo-demo.exe)"
elif [ ! -x /usr/lib/wine/wine ]; then
  wine=$wine64
  player="$out/tamrivo-demo-x86_64.exe"
  echo "play-demo: no 32-bit Wine (/usr/lib/wine/wine; scripts/setup.sh installs it);" \
    "playing the x86_64 twin, $player"
else
  wine=/usr/lib/wine/wine
  player="$out/tamrivo-demo.exe"
  echo "play-demo: playing the 32-bit player, $player"
fi

# A fresh 64-bit Wine prefix, where 32-bit programs run too, made ready
# before any X session starts: a wineserver started outside the session
# would keep a desktop without a display.
work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
echo "== preparing Wine (a few seconds)"
rm -f "$wine_log"
"$wine64" wineboot --init 2>>"$wine_log"
"$wineserver" -w

if [ -n "${DISPLAY:-}" ]; then
  echo "== playing $player; close its window to end"
  "$wine" "$player"
else
  echo "== no display: playing $player under Xvfb"
  rm -f "$screenshot"
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --capture "$wine" "$player"
fi
