#!/usr/bin/env bash
# The third-party code in the release's programs, and its notices. A link map
# (ld -Map) names every archive member and object file taken into a program,
# and Debian names the package of each file. docs/release/notices.txt names
# each Debian source package that a program may contain, with its licence;
# a program with code of a package missing there is refused, so that nothing
# ships without its notice.
#
#   notices.sh list MAP...       the libraries in the programs of these link
#                                maps, "NAME VERSION" a line, VERSION being
#                                that of the Debian package the build took
#                                the library from
#   notices.sh describe FILE...  the same for the libraries these files are of
#   notices.sh stage DIR VERSION COMMIT MAP...
#                                writes DIR/THIRD-PARTY.txt, which lists them
#                                with their licences, and their notices in
#                                DIR/licences/ (VERSION and COMMIT: Tamrivo's)
#
# A map names the project's own files (its objects and its libtamrivo_*
# archives) and those of libraries built with it relative to the build
# folder. A library built here from a Debian source package keeps a link to
# the unpacked source, "source" beside its "lib" folder
# (cmake/animation-libraries.cmake).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
table="$root/docs/release/notices.txt"

fail() {
  echo "notices: $*" >&2
  exit 1
}

# The table's rows: SOURCE, NAME, LICENCE and MARKER, tab-separated.
rows() {
  awk -F'|' -v OFS='\t' '
    /^[[:space:]]*(#|$)/ { next }
    { for (i = 1; i <= 4; i++) gsub(/^[[:space:]]+|[[:space:]]+$/, "", $i); print $1, $2, $3, $4 }
  ' "$table"
}

# The folder a map's program was linked in, to which the map's relative
# names are relative: the CMake build folder around the map.
build_folder() {
  local dir
  dir=$(dirname "$(realpath -e -- "$1")")
  until [ -f "$dir/CMakeCache.txt" ]; do
    [ "$dir" != / ] || fail "$1 lies in no CMake build folder: the files it names are not known"
    dir=$(dirname "$dir")
  done
  echo "$dir"
}

# The files not the project's own that the maps show code of: archives that
# gave a member, and objects loaded by name. The project's own are its
# objects (in CMakeFiles/) and its libraries (libtamrivo_*), in its build
# folder.
linked_files() {
  local map base name
  for map in "$@"; do
    base=$(build_folder "$map")
    awk '
      /^Archive member included/ { members = 1; next }
      /^(Allocating common symbols|Discarded input sections|Memory Configuration)/ { members = 0 }
      members && /^[^ ]+\.a\(/ { sub(/\(.*/, ""); print }
      /^LOAD / && $2 ~ /\.(o|obj|res)$/ { print $2 }
    ' "$map" | sort -u | while IFS= read -r name; do
      case $name in
        /*) echo "$name" ;;
        CMakeFiles/* | */CMakeFiles/* | libtamrivo_* | */libtamrivo_*) ;;
        *) echo "$base/$name" ;;
      esac
    done
  done
}

# The source packages of header-only libraries whose code the maps show:
# the marker of each (a part of its symbols' names) among the sections kept.
header_only_sources() {
  local source name licence marker
  while IFS=$'\t' read -r source name licence marker; do
    [ -n "$marker" ] || continue
    if awk -v marker="$marker" '/^Linker script and memory map/ { kept = 1 }
      kept && index($0, marker) { found = 1 } END { exit !found }' "$@"; then
      echo "$source"
    fi
  done < <(rows)
}

# "SOURCE<TAB>VERSION<TAB>ORIGIN" for the files, ORIGIN being the Debian
# package that owns one or the unpacked source package it was built from.
# Fails, naming them, on files of neither.
origins() {
  local file owners package tree files=() packages=() unknown=()
  for file in "$@"; do
    files+=("$(realpath -e -- "$file")") || fail "no file $file"
  done
  owners=$(dpkg-query -S "${files[@]}" 2>/dev/null | grep -E '^[^ ]+: /' || true)
  for file in "${files[@]}"; do
    package=$(awk -v file="$file" 'substr($0, index($0, ": ") + 2) == file {
      sub(/: .*/, ""); print; exit }' <<<"$owners")
    tree="$(dirname "$(dirname "$file")")/source"
    if [ -n "$package" ]; then
      packages+=("$package")
    elif [ -f "$tree/debian/changelog" ]; then
      tree=$(realpath -e "$tree")
      printf '%s\t%s\t%s\n' "$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Source)" \
        "$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)" "$tree"
    else
      unknown+=("$file")
    fi
  done
  [ ${#unknown[@]} -eq 0 ] || fail "these files are of no Debian package, nor built from a" \
    "Debian source package kept beside them (lib/../source), so their notices are not known:" \
    "${unknown[*]}"
  # shellcheck disable=SC2046 # Debian package names, one a line
  [ ${#packages[@]} -eq 0 ] ||
    dpkg-query -W -f='${source:Package}\t${Version}\t${binary:Package}\n' \
      $(printf '%s\n' "${packages[@]}" | sort -u)
}

# The same for installed header-only libraries, by source package.
installed_origins() {
  local source
  for source in "$@"; do
    dpkg-query -W -f='${source:Package}\t${Version}\t${Package}\t${db:Status-Abbrev}\n' |
      awk -F'\t' -v OFS='\t' -v source="$source" '
        !found && $1 == source && $4 ~ /^ii/ { print $1, $2, $3; found = 1 }
        END { exit !found }' ||
      fail "no package of Debian's $source is installed, yet the programs contain its code"
  done
}

# One line per source package that the origins on stdin name, in the
# table's order, with the table's name and licence:
# SOURCE, VERSION, ORIGIN, NAME, LICENCE, tab-separated. Fails, naming them,
# on packages that the table lacks.
libraries() {
  awk -F'\t' -v OFS='\t' -v table_name="$table" '
    NR == FNR { name[$1] = $2; licence[$1] = $3; order[$1] = NR; next }
    $1 in seen { next }
    { seen[$1] = 1 }
    !($1 in name) { missing = missing " " $1 " (" $3 ")"; next }
    { print order[$1], $1, $2, $3, name[$1], licence[$1] }
    END {
      if (missing != "") {
        print "notices: the programs contain code of Debian source packages that " table_name \
          " does not list:" missing "; add each with its licence, and the release" \
          " will carry its notice" > "/dev/stderr"
        exit 1
      }
    }
  ' <(rows) - | sort -n | cut -f 2-
}

# The libraries of the programs whose link maps are given. (The lists are
# gathered first, so that a failure to gather them stops it all.)
mapped_libraries() {
  local map linked headers files=()
  for map in "$@"; do
    [ -r "$map" ] || fail "no link map $map: build the program first"
  done
  linked=$(linked_files "$@" | sort -u)
  headers=$(header_only_sources "$@")
  [ -z "$linked" ] || mapfile -t files <<<"$linked"
  {
    [ ${#files[@]} -eq 0 ] || origins "${files[@]}"
    # shellcheck disable=SC2086 # Debian package names, one a line
    [ -z "$headers" ] || installed_origins $headers
  } | libraries
}

# The notice files of a library, by ORIGIN: its Debian copyright file and,
# where it has one, its PATENTS file.
notice_files() {
  local origin=$1
  if [ -d "$origin/debian" ]; then
    echo "$origin/debian/copyright"
    [ ! -f "$origin/PATENTS" ] || echo "$origin/PATENTS"
  else
    local doc="/usr/share/doc/${origin%%:*}" # without the architecture
    echo "$doc/copyright"
    [ ! -f "$doc/PATENTS" ] || echo "$doc/PATENTS"
  fi
}

# Where a library came from, in words.
provenance() {
  local source=$1 origin=$2
  if [ -d "$origin/debian" ]; then
    echo "from Debian's source package $source, built for these programs"
  else
    echo "from Debian's package ${origin%%:*}"
  fi
}

# The Debian source version of a library, by ORIGIN and VERSION.
source_version() {
  if [ -d "$1/debian" ]; then
    echo "$2"
  else
    dpkg-query -W -f='${source:Version}' "$1"
  fi
}

# "NAME VERSION" for each library on stdin.
names() { awk -F'\t' '{ print $4 " " $2 }'; }

stage() {
  local dir=$1 version=$2 commit=$3
  shift 3
  local list source library_version origin name licence notice file files
  list=$(mapped_libraries "$@")
  mkdir -p "$dir/licences"
  {
    printf 'Third-party code in these programs\n==================================\n\n'
    printf 'Tamrivo %s (commit %s) is under the MIT licence: LICENSE.txt.\n' "$version" "$commit"
    printf 'Its programs also contain the code below, with its licence and the\n'
    printf 'notice that comes with it in licences/.\n'
    while IFS=$'\t' read -r source library_version origin name licence; do
      files=""
      while IFS= read -r notice; do
        [ -r "$notice" ] || fail "no notice $notice for $name"
        file="licences/$source.txt"
        [ "$(basename "$notice")" = copyright ] || file="licences/$source-$(basename "$notice").txt"
        cp "$notice" "$dir/$file"
        files+="${files:+, }$file"
      done < <(notice_files "$origin")
      printf '\n%s %s\n  %s\n  %s\n  %s\n' "$name" "$library_version" "$licence" \
        "$(provenance "$source" "$origin")" "$files"
      # The LGPL lets a user relink the programs with a changed library.
      if [[ $licence == LGPL* ]]; then
        sed -e "s|@SOURCE@|$source|g" -e "s|@PACKAGE@|${origin%%:*}|g" \
          -e "s|@SOURCE_VERSION@|$(source_version "$origin" "$library_version")|g" \
          -e "s|@RELEASE@|tamrivo-$version|g" -e "s|@COMMIT@|$commit|g" -e 's/^/  /' \
          "$root/docs/release/relinking.txt"
      fi
    done <<<"$list"
  } >"$dir/THIRD-PARTY.txt"
}

[ $# -ge 2 ] || fail "usage: notices.sh list MAP... | describe FILE... | stage DIR VERSION COMMIT MAP..."
command=$1
shift
case $command in
  list) mapped_libraries "$@" | names ;;
  describe) origins "$@" | libraries | names ;;
  stage)
    [ $# -ge 4 ] || fail "usage: notices.sh stage DIR VERSION COMMIT MAP..."
    stage "$@"
    ;;
  *) fail "no command $command: list, describe or stage" ;;
esac
