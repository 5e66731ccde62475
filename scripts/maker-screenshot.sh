#!/usr/bin/env bash
# Takes the README's picture of the maker: the demo's GIF, sound and tune in
# the maker's window, under Wine and Xvfb, saved small (default
# docs/maker.png). Needs the native and win64 builds.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tool=$root/build/native/tools/tamrivo
maker=$root/build/win64/maker/tamrivo-maker.exe
out=${1:-$root/docs/maker.png}
for program in "$tool" "$maker"; do
  [ -x "$program" ] || { echo "maker-screenshot: no $program; build the presets first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
# The prefix is made outside the X session, and its server gone before it.
env -u DISPLAY /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver -w

# The demo's files where a user keeps theirs, so the fields show a sample
# path rather than a temporary folder.
sample="Documents/Tamrivo demo"
mkdir -p "$WINEPREFIX/drive_c/users/Public/$sample"
"$tool" demo -o "$work/demo.exe" >/dev/null
"$tool" extract "$work/demo.exe" "$WINEPREFIX/drive_c/users/Public/$sample" >/dev/null

windows_name() { local name="C:\\users\\Public\\$sample\\$1"; echo "${name//\//\\}"; }

# In the X session: start the maker, wait for its window and for the
# preview to play, take the window alone, then end Wine.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  /usr/lib/wine/wine64 "$@" >/dev/null 2>&1 &
  for _ in $(seq 120); do
    window=$(xdotool search --onlyvisible --name "^Tamrivo Maker$" 2>/dev/null | head -n1) || true
    [ -n "$window" ] && break
    sleep 0.5
  done
  [ -n "$window" ] || { echo "maker-screenshot: the maker showed no window" >&2; exit 1; }
  sleep 4
  import -window "$window" "'"$work"'/window.png"
  /usr/lib/wine/wineserver -k
' sh "$maker" "$(windows_name animation.gif)" "$(windows_name sound.wav)" \
  "$(windows_name tune.mid)"
/usr/lib/wine/wineserver -w || true

mkdir -p "$(dirname "$out")"
convert "$work/window.png" -dither None -colors 64 -strip "PNG8:$out"
echo "maker-screenshot: wrote $out ($(stat -c %s "$out") bytes)"
