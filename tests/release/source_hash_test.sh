#!/usr/bin/env bash
# cmake/check-sha256.cmake, which checks libwebp's source package before it
# is built: on a folder of small files and a list of their SHA-256, it
# passes only when every listed file is there with its hash, and otherwise
# names each file that is missing or not the same.
source "$(dirname "$0")/testing.sh"

check() { # folder
  run cmake -DLIST="$scratch/list.sha256" -DFOLDER="$1" -P "$root/cmake/check-sha256.cmake"
}

mkdir "$scratch/files"
printf 'Format: 3.0 (quilt)\n' >"$scratch/files/pkg_1.0-1.dsc"
printf 'upstream tarball' >"$scratch/files/pkg_1.0.orig.tar.gz"
printf 'debian tarball' >"$scratch/files/pkg_1.0-1.debian.tar.xz"
(cd "$scratch/files" && sha256sum -- * >"$scratch/list.sha256")
tarball_hash=$(sha256sum "$scratch/files/pkg_1.0.orig.tar.gz" | cut -d' ' -f1)

# case | change to a copy of the files | exit status (0 or 1) | what the message names
cases=(
  "every file as listed|:|0|"
  "one byte changed|printf 'upstream tarbalL' >pkg_1.0.orig.tar.gz|1|pkg_1.0.orig.tar.gz: SHA-256 "
  "one byte more|printf x >>pkg_1.0-1.dsc|1|pkg_1.0-1.dsc: SHA-256 "
  "a file missing|rm pkg_1.0-1.debian.tar.xz|1|pkg_1.0-1.debian.tar.xz: missing"
  "a file the list does not name|echo extra >pkg_1.0.extra.txt|0|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name change expected_status named <<<"$row"
  rm -rf "$scratch/copy"
  cp -r "$scratch/files" "$scratch/copy"
  (cd "$scratch/copy" && eval "$change")
  check "$scratch/copy"
  if [ "$expected_status" -eq 0 ]; then
    expect_status "$name" 0
  else
    [ "$status" -ne 0 ] || failed "$name: passed"
    expect_text "$name" err "$named"
  fi
done

# The message gives the hash expected beside the one found.
cp -r "$scratch/files" "$scratch/changed"
printf 'changed' >"$scratch/changed/pkg_1.0.orig.tar.gz"
check "$scratch/changed"
expect_text "a changed file" err "expected $tarball_hash"

# A list with no hashes in it checks nothing, and so is refused.
echo "# no hashes" >"$scratch/list.sha256"
check "$scratch/files"
[ "$status" -ne 0 ] || failed "an empty list: passed"
expect_text "an empty list" err "holds no SHA-256 lines"

finish
