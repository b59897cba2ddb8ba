#!/usr/bin/env bash
# Packs the static Qt that tools/linux-qt.sh or tools/windows-qt.sh made for its current recipe
# into the archive that script takes from ../shared/toolchains, and prints the line for
# tools/qt-archives.sha256. The bytes depend on the recipe alone, not on the cache folder it was
# built in: its one top folder is the cache folder's name, the .complete stamp is left out, and
# names, times and owners are fixed.
# Usage: tools/pack-qt.sh linux|windows [OUTPUT_FOLDER]   (build/ by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: tools/pack-qt.sh linux|windows [OUTPUT_FOLDER]" >&2; exit 2; }
[ $# -ge 1 ] && [ $# -le 2 ] || usage
system=$1
out=${2:-$top/build}
case $system in
  linux|windows) ;;
  *) usage ;;
esac
qt=$("$top/tools/$system-qt.sh")
grep -q '^source ' "$qt/.complete" || grep -q '^archive ' "$qt/.complete" \
  || { echo "pack-qt: $qt is not a whole Qt for $system" >&2; exit 1; }
name=${qt##*/}
recipe=${name##*-}
# The names the two scripts look the archives up by.
case $system in
  linux) archive="$out/qt6.4.2-linux-x86_64-static-$recipe.tar.xz" ;;
  windows) archive="$out/$name.tar.xz" ;;
esac
mkdir -p "$out"
# One thread for xz: its multi-threaded blocks would give other bytes.
LC_ALL=C tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner --exclude="$name/.complete" \
  -C "${qt%/*}" -c "$name" | xz -6 -T1 >"$archive.partial"
mv "$archive.partial" "$archive"
echo "$(sha256sum <"$archive" | cut -d' ' -f1)  ${archive##*/}"
