#!/usr/bin/env bash
# Compares two release folders file by file, such as a release and its
# rebuild, or downloaded files and a rebuild of their commit: names every
# file that differs and every file that only one of them holds. Exits 0 when
# they hold the same files with the same bytes, 1 when not, 2 on wrong use.
#   compare-dists.sh FOLDER OTHER-FOLDER
set -euo pipefail

usage() {
  echo "compare-dists: $*" >&2
  echo "usage: compare-dists.sh FOLDER OTHER-FOLDER" >&2
  exit 2
}
[ $# -eq 2 ] || usage "two folders to compare, please"
for folder in "$@"; do
  [ -d "$folder" ] || usage "no folder $folder"
done

files() { (cd "$1" && find . -type f | sed 's|^\./||'); }

compared=0
differing=0
while IFS= read -r name; do
  compared=$((compared + 1))
  if [ ! -f "$2/$name" ]; then
    echo "only in $1: $name"
  elif [ ! -f "$1/$name" ]; then
    echo "only in $2: $name"
  elif ! cmp -s -- "$1/$name" "$2/$name"; then
    echo "differs: $name"
  else
    continue
  fi
  differing=$((differing + 1))
done < <({ files "$1"; files "$2"; } | LC_ALL=C sort -u)

if [ "$differing" -gt 0 ]; then
  echo "$differing of $compared files are not the same in $1 and $2"
  exit 1
fi
echo "the same: $compared files in $1 and $2"
