#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz preset for FUZZ_SECONDS (default 60),
# seeded from the shared corpora when they are there. Fails on any finding,
# leaving the input and the log in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
findings=build/fuzz/findings
shopt -s nullglob
targets=(build/fuzz/fuzz/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets built"; exit 0; }
mkdir -p "$findings"
for target in "${targets[@]}"; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  echo "fuzz: $name for ${seconds}s"
  work=$(mktemp -d)
  seeds=()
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
