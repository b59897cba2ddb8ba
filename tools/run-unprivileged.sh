#!/usr/bin/env bash
# Runs a test program as an ordinary user: file permissions do not stop root, so a test of an
# unwritable file run as root would prove nothing.
set -euo pipefail
program=$1; shift
if [ "$(id -u)" -ne 0 ]; then
  exec "$program" "$@"
fi
# The build folder may sit where the other user cannot reach; run a copy from a shared place.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$program" "$scratch/"
chmod 755 "$scratch" "$scratch/$(basename "$program")"
mkdir -p "$scratch/home" "$scratch/tmp" && chown 65534:65534 "$scratch/home" "$scratch/tmp"
cd "$scratch"
HOME="$scratch/home" TMPDIR="$scratch/tmp" setpriv --reuid=65534 --regid=65534 --clear-groups \
  env -u XDG_RUNTIME_DIR "$scratch/$(basename "$program")" "$@"
