#!/usr/bin/env bash
# scripts/compare-dists.sh, which `release.sh --verify` trusts to say whether
# a rebuild gave the release's bytes: on two small release folders, the
# second changed in one way per case, it names exactly the files that are
# not the same and fails, and passes only when all are.
source "$(dirname "$0")/testing.sh"
compare="$root/scripts/compare-dists.sh"

# A release folder as release.sh writes it, only smaller.
fill() {
  mkdir -p "$1"
  printf 'PK zip for x86' >"$1/tamrivo-1.0.0-windows-x86.zip"
  printf 'PK zip for x64' >"$1/tamrivo-1.0.0-windows-x64.zip"
  printf 'gzip' >"$1/tamrivo-1.0.0-linux-x86_64.tar.gz"
  (cd "$1" && sha256sum -- *.zip *.tar.gz >SHA256SUMS)
}

# case | change to the second folder | exit status | the lines that name files
cases=(
  "the same files|:|0|"
  "one byte more in a zip|printf x >>b/tamrivo-1.0.0-windows-x86.zip|1|differs: tamrivo-1.0.0-windows-x86.zip"
  "one byte changed in the tarball|printf 'gzjp' >b/tamrivo-1.0.0-linux-x86_64.tar.gz|1|differs: tamrivo-1.0.0-linux-x86_64.tar.gz"
  "the same bytes under another name|mv b/tamrivo-1.0.0-windows-x64.zip b/tamrivo-1.0.1-windows-x64.zip|1|only in a: tamrivo-1.0.0-windows-x64.zip;only in b: tamrivo-1.0.1-windows-x64.zip"
  "a file missing from the rebuild|rm b/SHA256SUMS|1|only in a: SHA256SUMS"
  "a file only in the rebuild|mkdir b/extra && echo x >b/extra/notes.txt|1|only in b: extra/notes.txt"
  "an empty file for a full one|: >b/SHA256SUMS|1|differs: SHA256SUMS"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name change expected_status named <<<"$row"
  rm -rf "$scratch/a" "$scratch/b"
  fill "$scratch/a"
  fill "$scratch/b"
  (cd "$scratch" && eval "$change")
  run bash -c 'cd "$1" && bash "$2" a b' - "$scratch" "$compare"
  expect_status "$name" "$expected_status"
  expected_lines=$(tr ';' '\n' <<<"$named")
  named_lines=$(grep -E '^(differs|only in)' <<<"$out" || true)
  [ "$named_lines" = "$expected_lines" ] ||
    failed "$name: it named" "$named_lines" "expected" "$expected_lines"
done

# Wrong use is told, and is not taken for a comparison that passed.
fill "$scratch/a"
run bash "$compare" "$scratch/a"
expect_status "one folder" 2
expect_text "one folder" err "usage: compare-dists.sh"
run bash "$compare" "$scratch/a" "$scratch/no-such-folder"
expect_status "a folder that is not there" 2
expect_text "a folder that is not there" err "no folder $scratch/no-such-folder"

finish
