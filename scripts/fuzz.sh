#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz preset for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
shopt -s nullglob
targets=(build/fuzz/fuzz/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets built"; exit 0; }
for target in "${targets[@]}"; do
  [ -x "$target" ] || continue
  echo "fuzz: $(basename "$target") for ${seconds}s"
  work=$(mktemp -d)
  seeds=()
  [ -d "../shared/corpora" ] && seeds+=(../shared/corpora)
  "$target" -max_total_time="$seconds" -print_final_stats=1 "$work" "${seeds[@]}" 2>&1 | tail -n 3
  rm -rf "$work"
done
