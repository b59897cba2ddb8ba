#!/usr/bin/env bash
# The Linux launcher onto a FAT drive, as shared game drives often are, which ignores letter
# case and takes no owner or mode: the README's command unpacks the tarball beside VEVEDA.exe,
# and the game's Orvalet folder, onto which a launcher named "orvalet" would fold, keeps its
# minimizers, and the launcher runs from there. A FUSE FAT image (fusefat), so it needs root and
# /dev/fuse; it is unmounted again at the end.
# Usage: fat_drive_test.sh TARBALL
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: fat_drive_test.sh TARBALL" >&2; exit 2; }
tarball=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ] || [ ! -c /dev/fuse ] || ! command -v fusefat >/dev/null; then
  echo "SKIP: a FUSE FAT image needs root, /dev/fuse and fusefat"
  exit 77
fi
scratch=$(mktemp -d)
drive="$scratch/drive"
mkdir "$drive"
cleanup() {
  if mountpoint -q "$drive"; then fusermount -u "$drive"; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
truncate -s 128M "$scratch/fat.img" # the launcher twice over, sparse
mkfs.vfat "$scratch/fat.img" >/dev/null
fusefat -o rw+ "$scratch/fat.img" "$drive" >/dev/null 2>&1
mountpoint -q "$drive" || fail "the FAT image could not be mounted"

game="$drive/Zelk MP"
mkdir -p "$game/Orvalet"
for name in VEVEDA.exe Orvalet/DATA_1.zlk Orvalet/DATA_2.zlk; do echo "$name" >"$game/$name"; done
[ -d "$game/orvalet" ] || fail "the drive does not ignore letter case"
# What the README warns of: tar's owner and mode changes fail there.
mkdir "$drive/plain"
! tar -xzf "$tarball" -C "$drive/plain" 2>/dev/null || fail "a plain tar -xzf worked on the drive"

tar --no-same-owner --no-same-permissions -xzf "$tarball" -C "$game" || fail "the README's command failed"
launcher=$(tar -tzf "$tarball" | grep -vx '.*-licence\.txt')
[ -d "$game/Orvalet" ] || fail "the Orvalet folder is gone: $(ls -la "$game")"
for name in VEVEDA.exe Orvalet/DATA_1.zlk Orvalet/DATA_2.zlk; do
  [ "$(cat "$game/$name" 2>/dev/null)" = "$name" ] || fail "$name was overwritten or lost"
done
[ "$(cd "$game/Orvalet" && ls | tr '\n' ' ')" = "DATA_1.zlk DATA_2.zlk " ] \
  || fail "the Orvalet folder holds: $(ls "$game/Orvalet" | tr '\n' ' ')"
tar -xzOf "$tarball" "$launcher" | cmp -s - "$game/$launcher" || fail "$launcher is not the tarball's"

"$game/$launcher" --help | grep -q '^Usage: ' || fail "the launcher on the drive does not run"
echo PASS
