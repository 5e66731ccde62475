#!/usr/bin/env bash
# What a built program says it contains (`tamrivo --version`, the maker's
# About box) is what its link maps show: the same libraries with the same
# versions, as the release's THIRD-PARTY.txt lists them; it names its commit
# and where the licences are; and the release can stage a notice for each.
#   built_in_test.sh PROGRAM MAP...
# A Windows program is read, not run: its text is one string in the file.
source "$(dirname "$0")/testing.sh"
program=$1
shift
if [ ! -f "$program" ]; then
  echo "skipped: $program is not built (the win32 and win64 presets build the Windows programs)"
  exit 0
fi

# The program's account of itself.
about() {
  case $program in
    *.exe) { strings -w -e s "$program" && strings -w -e l "$program"; } | tr -d '\r' ;;
    *) "$program" --version ;;
  esac
}

# The "NAME VERSION" lines under "Built in, with the player it carries:".
built_in() {
  awk '/^Built in, with the player it carries:$/ { listing = 1; next }
    listing && /^  / { print substr($0, 3); next } { listing = 0 }' <<<"$1" | sort
}

text=$(about)
listed=$(built_in "$text")
run bash "$root/scripts/notices.sh" list "$@"
expect_status "the link maps' libraries" 0
mapped=$(sort <<<"$out")
[ -n "$mapped" ] || failed "the link maps show no library at all"
[ "$listed" = "$mapped" ] ||
  failed "$(basename "$program") says it contains" "$listed" "but its link maps show" "$mapped"
grep -Eq "^commit [0-9a-f]{40}$" <<<"$text" || failed "no commit in what it says of itself:" "$text"
expect_text "what it says of itself" text "THIRD-PARTY.txt"

run bash "$root/scripts/notices.sh" stage "$scratch/stage" 0 0 "$@"
expect_status "a stage of its notices" 0
finish
