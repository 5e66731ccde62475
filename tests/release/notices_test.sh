#!/usr/bin/env bash
# scripts/notices.sh on small link maps made here. They name real files of
# Debian packages that scripts/setup.sh installs, the project's own files,
# and a library built from a (made-up) Debian source package. What it lists
# and stages is the libraries whose code a map shows, each with its notice
# and none more; a library of a package that docs/release/notices.txt lacks,
# or a file that no package owns, refuses the stage.
source "$(dirname "$0")/testing.sh"
notices="$root/scripts/notices.sh"

version_of() { dpkg-query -W -f='${Version}' "$1"; }
zlib_archive=$(realpath "$(gcc -print-file-name=libz.a)")
zlib="zlib $(version_of zlib1g-dev)"
glibc_object=$(realpath "$(gcc -print-file-name=crt1.o)")
glibc="GNU C library $(version_of libc6-dev)"
cli11="CLI11 $(version_of libcli11-dev)"
giflib_archive=$(realpath "$(gcc -print-file-name=libgif.a)")

# A build folder, with libwebp 9.9-1 built in it from a made-up source
# package, and files of no package.
build="$scratch/build"
tree="$build/libwebp/libwebp-9.9"
mkdir -p "$tree/debian" "$build/libwebp/install/lib" "$build/third_party" "$build/tools"
touch "$build/CMakeCache.txt" "$build/libwebp/install/lib/libwebp.a" \
  "$build/third_party/libvendored.a" "$build/tools/libtamrivo_tool_lib.a" "$scratch/libstray.a"
ln -s "$tree" "$build/libwebp/install/source"
cat >"$tree/debian/changelog" <<'CHANGELOG'
libwebp (9.9-1) unstable; urgency=medium

  * A package for the tests.

 -- Tamrivo tests <tests@example.org>  Mon, 01 Jan 2024 00:00:00 +0000
CHANGELOG
echo "libwebp's copyright, as Debian gives it" >"$tree/debian/copyright"
echo "libwebp's patent grant" >"$tree/PATENTS"
libwebp="libwebp 9.9-1"

# A link map of the program "prog" in the build folder, holding the entries
# given: "member:FILE" (an archive member taken in), "load:FILE" (an object
# loaded by name), "kept:SECTION" and "discarded:SECTION".
link_map() {
  local entry members="" loads="" kept="" discarded=""
  for entry in "$@"; do
    case $entry in
      member:*) members+="${entry#member:}(member.o)"$'\n'"        CMakeFiles/prog.dir/main.cpp.o (symbol)"$'\n' ;;
      load:*) loads+="LOAD ${entry#load:}"$'\n' ;;
      kept:*) kept+=" ${entry#kept:}"$'\n'"                0x0000000000401000       0x10 CMakeFiles/prog.dir/main.cpp.o"$'\n' ;;
      discarded:*) discarded+=" ${entry#discarded:}"$'\n'"                0x0000000000000000       0x10 CMakeFiles/prog.dir/main.cpp.o"$'\n' ;;
    esac
  done
  # ld's notes among the members name archives too, and are no members.
  members+="Local IFUNC function \`memmove' in $giflib_archive(memmove.o)"$'\n'
  printf '%s\n\n%s\n%s\n\n%s\n\n%s\n\n%s\n%s\n%s' \
    "Archive member included to satisfy reference by file (symbol)" "$members" \
    "Discarded input sections" "$discarded" "Memory Configuration" \
    "Linker script and memory map" "LOAD CMakeFiles/prog.dir/main.cpp.o"$'\n'"$loads" "$kept" \
    >"$build/prog.map"
}

# case | map entries | exit status | what it lists, or what its errors name
cases=(
  "the project's own files alone|member:tools/libtamrivo_tool_lib.a|0|"
  "an archive member of a package|member:$zlib_archive|0|$zlib"
  "the same archive twice|member:$zlib_archive member:$zlib_archive|0|$zlib"
  "an object loaded by name|load:$glibc_object|0|$glibc"
  "a library built here, named relative to the build folder|member:libwebp/install/lib/libwebp.a|0|$libwebp"
  "header-only code among the sections kept|kept:.text._ZN3CLI3App5parseEv|0|$cli11"
  "header-only code only among those discarded|discarded:.text._ZN3CLI3App5parseEv|0|"
  "several libraries, in the table's order|load:$glibc_object member:$zlib_archive member:libwebp/install/lib/libwebp.a kept:.text._ZN3CLI3AppD2Ev|0|$libwebp;$zlib;$cli11;$glibc"
  "a package that the table lacks|member:$zlib_archive member:$giflib_archive|1|giflib"
  "a file that no package owns|member:$scratch/libstray.a|1|$scratch/libstray.a"
  "a library in the build folder with no source beside it|member:third_party/libvendored.a|1|$build/third_party/libvendored.a"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name entries expected_status expected <<<"$row"
  read -ra entries <<<"$entries"
  link_map "${entries[@]}"
  run bash "$notices" list "$build/prog.map"
  expect_status "$name" "$expected_status"
  if [ "$expected_status" -eq 0 ]; then
    [ "$out" = "$(tr ';' '\n' <<<"$expected")" ] ||
      failed "$name: it listed" "$out" "expected" "$(tr ';' '\n' <<<"$expected")"
  else
    expect_text "$name" err "$expected"
  fi
done

# A stage holds the notice of each library a program contains and no other:
# the package's copyright file, with its PATENTS file where it has one.
webp_archive=$(realpath "$(gcc -print-file-name=libwebp.a)")
# case | map entries | the files staged, each a copy of the file named
stage_cases=(
  "zlib, and libwebp built here|member:$zlib_archive member:libwebp/install/lib/libwebp.a|licences/libwebp-PATENTS.txt=$tree/PATENTS licences/libwebp.txt=$tree/debian/copyright licences/zlib.txt=/usr/share/doc/zlib1g-dev/copyright"
  "libwebp of Debian's package|member:$webp_archive|licences/libwebp-PATENTS.txt=/usr/share/doc/libwebp-dev/PATENTS licences/libwebp.txt=/usr/share/doc/libwebp-dev/copyright"
  "glibc|load:$glibc_object|licences/glibc.txt=/usr/share/doc/libc6-dev/copyright"
)
for row in "${stage_cases[@]}"; do
  IFS='|' read -r name entries copies <<<"$row"
  read -ra entries <<<"$entries"
  read -ra copies <<<"$copies"
  link_map "${entries[@]}"
  rm -rf "$scratch/stage"
  run bash "$notices" stage "$scratch/stage" 1.0.0 0123abc "$build/prog.map"
  expect_status "a stage of $name" 0
  staged=$(cd "$scratch/stage" && find . -type f | sed 's|^\./||' | sort)
  expected=$( (echo THIRD-PARTY.txt && printf '%s\n' "${copies[@]%%=*}") | sort)
  [ "$staged" = "$expected" ] || failed "a stage of $name holds" "$staged" "expected" "$expected"
  for copy in "${copies[@]}"; do
    cmp -s "$scratch/stage/${copy%%=*}" "${copy#*=}" ||
      failed "a stage of $name: ${copy%%=*} is not a copy of ${copy#*=}"
  done
done

# THIRD-PARTY.txt lists each library with its version, licence, origin and
# notices.
link_map "member:$zlib_archive" "member:libwebp/install/lib/libwebp.a"
run bash "$notices" stage "$scratch/listed" 1.0.0 0123abc "$build/prog.map"
third_party=$(cat "$scratch/listed/THIRD-PARTY.txt")
for text in "Tamrivo 1.0.0 (commit 0123abc)" \
  "$libwebp"$'\n'"  BSD-3-Clause, with Google's patent grant"$'\n'"  from Debian's source package libwebp, built for these programs"$'\n'"  licences/libwebp.txt, licences/libwebp-PATENTS.txt" \
  "$zlib"$'\n'"  Zlib"$'\n'"  from Debian's package zlib1g-dev"$'\n'"  licences/zlib.txt"; do
  expect_text "THIRD-PARTY.txt" third_party "$text"
done
[[ $third_party != *"relink"* ]] || failed "THIRD-PARTY.txt without the LGPL speaks of relinking"

# A library under the LGPL comes with where its source and the programs'
# are, to relink them.
link_map "load:$glibc_object"
run bash "$notices" stage "$scratch/lgpl-stage" 1.0.0 0123abc "$build/prog.map"
expect_status "a stage with glibc" 0
third_party=$(cat "$scratch/lgpl-stage/THIRD-PARTY.txt")
for text in "apt-get source glibc=$(dpkg-query -W -f='${source:Version}' libc6-dev)" \
  "tamrivo-1.0.0-source.tar.gz" "commit 0123abc" "your build of libc6-dev"; do
  expect_text "a stage with glibc" third_party "$text"
done

# A refused stage names the library, and the map that is missing.
link_map "member:$giflib_archive"
run bash "$notices" stage "$scratch/refused" 1.0.0 0123abc "$build/prog.map"
[ "$status" -ne 0 ] || failed "a stage with a library that the table lacks was made"
expect_text "a refused stage" err "does not list: giflib"
[ ! -e "$scratch/refused/THIRD-PARTY.txt" ] || failed "a refused stage left a THIRD-PARTY.txt"
run bash "$notices" list "$build/no-such.map"
[ "$status" -ne 0 ] || failed "a missing map was taken for a program without libraries"
expect_text "a missing map" err "no link map $build/no-such.map"

finish
