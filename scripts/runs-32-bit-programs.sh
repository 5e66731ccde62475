#!/usr/bin/env bash
# Whether this machine runs 32-bit x86 programs, found by running one: a
# 96-byte Linux program that only exits with code 42. Some kernels run none
# ("Exec format error") whatever they are called, so nothing else tells.
# Exit code 0 when it ran; otherwise 1, with the reason on standard output.
set -uo pipefail

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
program="$folder/exit42"
bytes=(
  # ELF header: magic, 32-bit, little-endian, version 1, System V
  '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  '\x02\x00\x03\x00\x01\x00\x00\x00' # an executable for the i386, version 1
  '\x54\x80\x04\x08\x34\x00\x00\x00' # entry 0x08048054, program header at byte 52
  '\x00\x00\x00\x00\x00\x00\x00\x00' # no section headers, no flags
  '\x34\x00\x20\x00\x01\x00'         # a 52-byte header, one 32-byte program header
  '\x00\x00\x00\x00\x00\x00'         # no section table
  # Program header: the whole file loaded at 0x08048000, readable and executable
  '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'
  '\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
  # mov eax, 1 (exit); mov ebx, 42; int 0x80
  '\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80'
)
printf '%b' "${bytes[@]}" >"$program"
chmod +x "$program"

error=$("$program" 2>&1)
status=$?
[ "$status" -eq 42 ] && exit 0
echo "this machine runs no 32-bit programs (a 32-bit x86 program gives:" \
  "${error##*: }${error:+; }exit code $status)"
exit 1
