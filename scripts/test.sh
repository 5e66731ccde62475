#!/usr/bin/env bash
# The whole test run: set-up, every preset built, the native and sanitizer
# tests (end-to-end under Wine included), the Windows builds checked, the
# fuzzers run for a bounded time. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The Windows players come first: the tool carries the 32-bit stub, and the
# native tests inspect both and run the x86_64 one.
for preset in win32 win64 native native-asan fuzz; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

echo "== tests (native)"
ctest --preset native
echo "== tests (AddressSanitizer and UBSan)"
ctest --preset native-asan --label-exclude "^(e2e|repro)$"

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing"
  bash scripts/fuzz.sh
fi
echo "== all tests passed"
