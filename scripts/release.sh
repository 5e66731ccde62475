#!/usr/bin/env bash
# Writes a release of the committed source into dist/:
#   tamrivo-VERSION-windows-x86.zip, tamrivo-VERSION-windows-x64.zip
#     the tool and the maker for 32-bit and x86_64 Windows, a README for
#     Windows users, Tamrivo's licence and the notices of what is linked in;
#   tamrivo-VERSION-linux-x86_64.tar.gz
#     the tool for Linux, with the same;
#   tamrivo-VERSION-source.tar.gz
#     the commit's source, from which all of it is built;
#   SHA256SUMS.
# The same commit gives the same bytes in any folder and at any time: the
# build is reproducible (cmake/reproducible.cmake), and every date in the
# archives is the commit's. VERSION is the project() version in
# CMakeLists.txt.
#
# With --verify it then builds the release a second time, in another folder
# and so at another time, and compares every file of the two (with
# scripts/compare-dists.sh), naming each that differs.
set -euo pipefail
cd "$(dirname "$0")/.."

verify=no
case "${1-}" in
  "") ;;
  --verify) verify=yes ;;
  *)
    echo "usage: release.sh [--verify]" >&2
    exit 2
    ;;
esac

say() { echo "release: $*"; }
fail() {
  echo "release: $*" >&2
  exit 1
}

# What the build needs, and the Debian package that brings it.
tools=(
  git:git cmake:cmake ninja:ninja-build g++:g++ zip:zip
  i686-w64-mingw32-g++-win32:g++-mingw-w64-i686 x86_64-w64-mingw32-g++-win32:g++-mingw-w64-x86-64
  i686-w64-mingw32-windres:binutils-mingw-w64 x86_64-w64-mingw32-windres:binutils-mingw-w64
  dpkg-parsechangelog:dpkg-dev
)
missing=()
want() { [[ " ${missing[*]} " == *" $1 "* ]] || missing+=("$1"); }
for pair in "${tools[@]}"; do
  command -v "${pair%%:*}" >/dev/null 2>&1 || want "${pair##*:}"
done
[ -e /usr/include/CLI/CLI.hpp ] || want libcli11-dev
[ -e /usr/include/gif_lib.h ] || want libgif-dev
if [ ${#missing[@]} -gt 0 ]; then
  fail "the toolchain is incomplete; install ${missing[*]} (bash scripts/setup.sh installs all" \
    "of it)"
fi

git rev-parse --git-dir >/dev/null 2>&1 || fail "not a git checkout: a release is made from a commit"
if [ -n "$(git status --porcelain)" ]; then
  git status --short >&2
  fail "the working tree has changes that are not committed (above); a release is made from" \
    "a commit alone: commit or stash them first"
fi

version=$(sed -n 's/^project(tamrivo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project(tamrivo VERSION ...) in CMakeLists.txt"
commit=$(git rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
say "tamrivo $version from commit $commit"

# Stripped as they link: no symbol tables to ship, and a signature later
# added to and removed from a program gives back the program.
build() { # folder, then configure options (later ones win); builds the targets in $targets
  local folder=$1
  shift
  say "building $folder"
  local log="$work/$folder.log"
  if ! { cmake -S "$source" -B "$work/$folder" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_EXE_LINKER_FLAGS=-s -DTAMRIVO_COMMIT="$commit" "$@" &&
    cmake --build "$work/$folder" --target "${targets[@]}"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "the $folder build failed (its whole log: $log)"
  fi
}

# A folder for an archive, with Tamrivo's licence and the notices of all
# that the programs of the given link maps contain (scripts/notices.sh).
new_stage() { # name, then the link maps
  stage="$work/stage/$1"
  shift
  mkdir -p "$stage"
  cp "$source/LICENSE" "$stage/LICENSE.txt"
  bash "$source/scripts/notices.sh" stage "$stage" "$version" "$commit" "$@" ||
    fail "the notices of $(basename "$stage") are incomplete (above)"
}

# Every file and folder with the commit's time and plain modes, in name order.
settle() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  [ $# -lt 2 ] || chmod 755 "${@:2}"
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# The commit's files alone, built in fresh folders under the first argument;
# the archives and SHA256SUMS go into the second.
release() {
  work=$1
  dist=$2
  rm -rf "$work" "$dist"
  mkdir -p "$work/source" "$dist"
  work=$(cd "$work" && pwd)
  dist=$(cd "$dist" && pwd)
  git archive HEAD | tar -x -C "$work/source"
  source="$work/source"

  local stub="$work/win32/tamrivo-player.exe"
  targets=(tamrivo-player tamrivo tamrivo-maker)
  build win32 -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686.cmake"
  targets=(tamrivo tamrivo-maker)
  build win64 -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-x86_64.cmake" \
    -DTAMRIVO_WIN32_PLAYER="$stub"
  targets=(tamrivo)
  # As the native preset builds it, the one the tests run.
  build native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DTAMRIVO_WIN32_PLAYER="$stub"

  # Each tool carries the 32-bit player, and so what that links.
  local arch build_folder name programs
  for arch in x86 x64; do
    build_folder=win32
    [ "$arch" = x86 ] || build_folder=win64
    name="tamrivo-$version-windows-$arch"
    programs=("$work/$build_folder/tools/tamrivo.exe" "$work/$build_folder/maker/tamrivo-maker.exe")
    new_stage "$name" "${programs[0]}.map" "${programs[1]}.map" "$stub.map"
    cp "${programs[@]}" "$stage/"
    sed -e "s/@VERSION@/$version/g" -e "s/@ARCH@/$arch/g" -e 's/$/\r/' \
      "$source/docs/release/README-windows.txt" >"$stage/README.txt"
    settle "$stage"
    (cd "$stage/.." && find "$name" -type f | sort | zip -q -X -D -9 "$dist/$name.zip" -@)
  done

  name="tamrivo-$version-linux-x86_64"
  new_stage "$name" "$work/native/tools/tamrivo.map" "$stub.map"
  cp "$work/native/tools/tamrivo" "$stage/"
  settle "$stage" "$stage/tamrivo"
  tar -C "$stage/.." --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
    --numeric-owner -c "$name" | gzip -n -9 >"$dist/$name.tar.gz"

  git archive --format=tar --prefix="tamrivo-$version/" HEAD | gzip -n -9 \
    >"$dist/tamrivo-$version-source.tar.gz"

  (cd "$dist" && sha256sum -- *.zip *.tar.gz >SHA256SUMS)
  say "wrote $dist:"
  (cd "$dist" && ls -l --time-style=+ -- * | awk '{print "  " $5 "  " $NF}')
}

release build/release dist
if [ "$verify" = yes ]; then
  say "verifying: the same release again, in another folder, $(date -u '+at %H:%M:%S UTC')"
  release build/verify/second-build build/verify/dist
  bash scripts/compare-dists.sh dist build/verify/dist ||
    fail "the rebuild differs (above): this release is not reproducible"
  say "verified: the rebuild gives every file of dist/ byte for byte"
fi
