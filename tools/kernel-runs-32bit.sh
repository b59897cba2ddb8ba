#!/usr/bin/env bash
# Whether this kernel runs 32-bit x86 programs: some are built without it, or started with
# ia32_emulation=0, and every such program (Wine's 32-bit loader among them) then fails with
# "Exec format error". Runs the smallest such program there is, which only ends with status 42,
# and prints one line that says what it found.
# Usage: kernel-runs-32bit.sh [--write FILE]
#   exit 0: it runs them; 1: it runs none; 2: it could not tell (the program could not be
#   started at all, e.g. from a folder mounted noexec)
#   --write FILE: only writes the program to FILE
set -euo pipefail

write() {
  # ELF header: 32-bit, little-endian, an i386 executable entered at 0x08048054
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$1"
  printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' >>"$1"
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00' >>"$1"
  # one loadable, readable and executable segment: the whole 96-byte file at 0x08048000
  printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' >>"$1"
  printf '\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' >>"$1"
  # mov eax, 1 (exit); mov ebx, 42; int 0x80
  printf '\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80' >>"$1"
  chmod 755 "$1"
}

if [ "${1:-}" = --write ]; then
  write "$2"
  exit 0
fi

# Beside this script, where the project's own programs run; else the temporary folder.
for folder in "$(dirname "$0")" "${TMPDIR:-/tmp}"; do
  probe=$(mktemp "$folder/.kernel-runs-32bit.XXXXXX" 2>/dev/null) || continue
  write "$probe"
  status=0
  said=$(LC_ALL=C "$probe" 2>&1) || status=$?
  rm -f "$probe"
  if [ "$status" -eq 42 ]; then
    echo "this kernel runs 32-bit programs"
    exit 0
  fi
  case $said in
    *"Exec format error"*)
      echo "this kernel runs no 32-bit programs (a 32-bit x86 program: Exec format error)"
      exit 1 ;;
  esac
done
echo "could not tell whether this kernel runs 32-bit programs (the probe could not be started: ${said:-status $status})"
exit 2
