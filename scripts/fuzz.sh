#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz preset for FUZZ_SECONDS (default 30),
# seeded from the shared corpora when they are there. Fails on any finding,
# leaving the input and the log in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
findings=build/fuzz/findings
shopt -s nullglob

# Small animated WebP and APNG files as the readers' seeds.
animation_seeds() {
  local into=$1
  command -v img2webp >/dev/null && command -v ffmpeg >/dev/null || return 0
  for n in 1 2 3; do
    convert -size 16x12 xc:none -fill "#20a040" -draw "rectangle $n,2 $((n + 6)),9" \
      "PNG32:$into/f$n.png"
  done
  img2webp -loop 0 -lossless -d 40 "$into"/f[1-3].png -o "$into/seed-lossless.webp" >/dev/null 2>&1
  img2webp -loop 2 -lossy -d 5 "$into"/f[1-3].png -o "$into/seed-lossy.webp" >/dev/null 2>&1
  ffmpeg -v error -framerate 5 -i "$into/f%d.png" -pix_fmt rgba -f apng "$into/seed.png"
  rm -f "$into"/f[1-3].png
}
targets=(build/fuzz/fuzz/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets built"; exit 0; }
mkdir -p "$findings"
for target in "${targets[@]}"; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  echo "fuzz: $name for ${seconds}s"
  work=$(mktemp -d)
  seeds=()
  case "$name" in
    fuzz_webp_reader | fuzz_apng_reader) animation_seeds "$work" ;;
  esac
  [ -d "../shared/corpora" ] && seeds+=(../shared/corpora)
  log="$findings/$name.log"
  status=0
  "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/$name-" \
    "$work" "${seeds[@]}" >"$log" 2>&1 || status=$?
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz: $name failed (exit $status); input and log in $findings"
    exit 1
  fi
  tail -n 3 "$log"
done
