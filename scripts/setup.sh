#!/usr/bin/env bash
# Installs everything that building, testing and releasing need on a fresh
# Debian 12 machine. Safe to run again: packages already present are left
# as they are. 32-bit Wine, which runs the 32-bit player, comes where this
# machine runs 32-bit programs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ make pkg-config
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  libgif-dev libcli11-dev
  clang libclang-rt-14-dev clang-format
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64
  wine64 xvfb xdotool xclip imagemagick x11-utils
  gifsicle ffmpeg lame
  libwebp-dev zlib1g-dev libz-mingw-w64-dev webp dpkg-dev
  osslsigncode openssl
  zip
)
# Wine's Media Foundation decodes clips through GStreamer: without these the
# Windows tool finds no decoder for H.264, AAC, VP9 or Opus under Wine.
media_foundation_decoders=(gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav)
packages+=("${media_foundation_decoders[@]}")

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# The Windows builds make libwebp from Debian's source package (see
# cmake/animation-libraries.cmake), which apt-get source reaches through a
# deb-src entry for the main suite; the security suite's sources are not
# served.
sources=/etc/apt/sources.list.d/tamrivo-debian-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  $sudo tee "$sources" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  $sudo apt-get update -q
fi

if why=$(bash scripts/runs-32-bit-programs.sh); then
  packages+=(wine32:i386 "${media_foundation_decoders[@]/%/:i386}")
  wants_i386=yes
else
  echo "setup: skipping 32-bit Wine (wine32:i386): $why;" \
    "the Wine tests of the 32-bit programs will be skipped"
  wants_i386=no
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$wants_i386" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture for 32-bit Wine"
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
