#!/usr/bin/env bash
# build/SHA256SUMS lists only the archives the release builds of this commit made: not an older
# version's left in build/, nor this version's from a build of another commit. The release
# scripts' own functions (tools/release-env.sh) in a build/ of the test's own.
# Usage: release_sums_test.sh SOURCE_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: release_sums_test.sh SOURCE_DIR" >&2; exit 2; }
source_dir=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
top=$scratch
SOURCE_DATE_EPOCH=1700000000
. "$source_dir/tools/release-env.sh"
mkdir -p "$top/build/linux" "$top/build/windows" "$scratch/package"
echo launcher >"$scratch/package/zelk-orvalet"
sum() { sha256sum <"$1" | cut -d' ' -f1; }
listed() { cut -d' ' -f3 "$top/build/SHA256SUMS" | tr '\n' ' '; }

# Left from the builds of an older version, one of them of this very commit.
echo old >"$top/build/linux/orvalet-0.1.9-linux-x86_64.tar.gz"
echo old >"$top/build/windows/orvalet-0.1.9-windows-x86_64.zip"
release_made "$top/build/windows/orvalet-0.1.9-windows-x86_64.zip"
tarball="$top/build/linux/orvalet-0.2.0-linux-x86_64.tar.gz"
release_tar "$tarball" "$scratch/package" zelk-orvalet
release_sums 0.2.0
[ "$(listed)" = "orvalet-0.2.0-linux-x86_64.tar.gz " ] || fail "beside an older version's archives: $(listed)"
grep -qx "$(sum "$tarball")  orvalet-0.2.0-linux-x86_64.tar.gz" "$top/build/SHA256SUMS" || fail "a wrong sum: $(cat "$top/build/SHA256SUMS")"

# This version's zip from a build of another commit: not this build's.
zip="$top/build/windows/orvalet-0.2.0-windows-x86_64.zip"
echo "another commit's" >"$zip"
touch -d @1600000000 "$zip"
release_sums 0.2.0
[ "$(listed)" = "orvalet-0.2.0-linux-x86_64.tar.gz " ] || fail "beside another commit's zip: $(listed)"

# The Windows build of this commit then: both, in one order.
echo "this commit's" >"$zip"
release_made "$zip"
release_sums 0.2.0
[ "$(listed)" = "orvalet-0.2.0-linux-x86_64.tar.gz orvalet-0.2.0-windows-x86_64.zip " ] \
  || fail "after both builds of this commit: $(listed)"
grep -qx "$(sum "$zip")  orvalet-0.2.0-windows-x86_64.zip" "$top/build/SHA256SUMS" || fail "a wrong sum: $(cat "$top/build/SHA256SUMS")"
echo PASS
