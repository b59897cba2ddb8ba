#!/usr/bin/env bash
# Two builds of one commit give the same bytes: the repository's HEAD cloned into two folders
# of different names, each built as a release is (tools/build-linux-release.sh and
# tools/build-windows.sh), then zelk-orvalet, the tarball, orvalet.exe, the zip and SHA256SUMS
# compared byte for byte. The static Qts come from the shared cache; the two builds run at once.
# Usage: reproducible_test.sh SOURCE_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: reproducible_test.sh SOURCE_DIR" >&2; exit 2; }
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

clones=("$scratch/one" "$scratch/a-second-clone-at-a-longer-path")
builds=()
for clone in "${clones[@]}"; do
  git clone --quiet --no-hardlinks "$source_dir" "$clone"
  (cd "$clone" && tools/build-linux-release.sh && tools/build-windows.sh) >"$clone.log" 2>&1 &
  builds+=($!)
done
for i in "${!clones[@]}"; do
  wait "${builds[$i]}" || { tail -n 30 "${clones[$i]}.log" >&2; fail "the build in ${clones[$i]} failed"; }
done
version=$(sed -n 's/^project(orvalet VERSION \([0-9.]*\).*/\1/p' "${clones[0]}/CMakeLists.txt")
for file in linux/deploy/zelk-orvalet "linux/orvalet-$version-linux-x86_64.tar.gz" windows/deploy/orvalet.exe \
            "windows/orvalet-$version-windows-x86_64.zip" SHA256SUMS; do
  for clone in "${clones[@]}"; do [ -s "$clone/build/$file" ] || fail "build/$file was not made in $clone"; done
  cmp "${clones[0]}/build/$file" "${clones[1]}/build/$file" || fail "build/$file differs between the two builds"
  echo "same: build/$file"
done
# Nor does either name the folder it was built in.
for clone in "${clones[@]}"; do
  for file in linux/deploy/zelk-orvalet windows/deploy/orvalet.exe; do
    ! grep -qaF "$clone" "$clone/build/$file" || fail "build/$file names its build folder $clone"
  done
done
echo PASS
