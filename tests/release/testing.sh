# shellcheck shell=bash
# Shared by the release tests: a scratch folder removed at the end, checks
# that report what they expected and carry on, and the exit status.
#   source testing.sh; ...; finish
set -euo pipefail
# shellcheck disable=SC2034 # for the tests that source this
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

failed() { # what was wrong, on lines of their own
  printf 'FAILED: %s\n' "$@"
  failures=$((failures + 1))
}

# Runs a command, keeping its exit status in $status, its output in $out and
# its errors in $err.
run() {
  status=0
  "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
}

expect_status() { # case, expected status
  [ "$status" -eq "$2" ] || failed "$1: exit status $status, expected $2" "output: $out" "errors: $err"
}

expect_text() { # case, where (out or err), text it must hold
  local text=${!2}
  [[ $text == *"$3"* ]] || failed "$1: no \"$3\" in its $2:" "$text"
}

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
  fi
  echo "all checks passed"
}
