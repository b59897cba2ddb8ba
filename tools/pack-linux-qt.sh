#!/usr/bin/env bash
# Packs the Linux Qt that tools/linux-qt.sh made for the current recipe into the archive it
# takes from ../shared/toolchains, and prints the line for tools/qt-archives.sha256. The bytes
# depend on the recipe alone, not on the cache folder it was built in: its one top folder is the
# cache folder's name, the .complete stamp is left out, and names, times and owners are fixed.
# Usage: tools/pack-linux-qt.sh [OUTPUT_FOLDER]   (build/ by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build}
qt=$("$top/tools/linux-qt.sh")
grep -q '^source ' "$qt/.complete" || grep -q '^archive ' "$qt/.complete" \
  || { echo "pack-linux-qt: $qt is not a whole Linux Qt" >&2; exit 1; }
name=${qt##*/}
recipe=${name##*-}
archive="$out/qt6.4.2-linux-x86_64-static-$recipe.tar.xz"
mkdir -p "$out"
# One thread for xz: its multi-threaded blocks would give other bytes.
LC_ALL=C tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner --exclude="$name/.complete" \
  -C "${qt%/*}" -c "$name" | xz -6 -T1 >"$archive.partial"
mv "$archive.partial" "$archive"
echo "$(sha256sum <"$archive" | cut -d' ' -f1)  ${archive##*/}"
