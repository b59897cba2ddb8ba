#!/usr/bin/env bash
# What a Linux player gets: the tarball holds zelk-orvalet at its top, the same file as in deploy/,
# owned by root and dated like the commit, beside the licence of the faces built into it, which
# can be read in the program too, and that of the xcb libraries linked into it; it is stripped,
# names no Qt library (so a desktop without Qt runs it), names no folder of its own to look for
# libraries in (the game folder's, or the one above it, would then come before the system's), asks
# for no newer glibc than the README promises players, names no folder of the machine that built
# it (nor do the licences beside it), and SHA256SUMS has the tarball's sum.
# Usage: linux_package_test.sh TARBALL DEPLOY_DIR SHA256SUMS OLDEST_GLIBC
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
[ $# -eq 4 ] || { echo "usage: linux_package_test.sh TARBALL DEPLOY_DIR SHA256SUMS OLDEST_GLIBC" >&2; exit 2; }
tarball=$(realpath "$1") deploy=$(realpath "$2") sums=$(realpath "$3") oldest_glibc=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$tests/helpers/licencecheck.sh"
. "$tests/helpers/buildfolders.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

[ "$(ls -A "$deploy")" = zelk-orvalet ] || fail "deploy/ holds: $(ls -A "$deploy" | tr '\n' ' ')"
listing=$(tar -tvzf "$tarball" --numeric-owner)
[ "$(tar -tzf "$tarball" | sort | tr '\n' ' ')" = "fonts-licence.txt xcb-licence.txt zelk-orvalet " ] \
  || fail "the tarball holds: $(tar -tzf "$tarball" | tr '\n' ' ')"
grep -q '^-rwxr-xr-x 0/0 .* zelk-orvalet$' <<<"$listing" || fail "not a program owned by root: $listing"
tar -xzf "$tarball" -C "$scratch"
cmp -s "$scratch/zelk-orvalet" "$deploy/zelk-orvalet" || fail "the tarball's zelk-orvalet is not the deployed one"
faces_licence_travels "$scratch/fonts-licence.txt" "$deploy/zelk-orvalet"
names_no_build_folder "$scratch/zelk-orvalet" "$scratch/fonts-licence.txt" "$scratch/xcb-licence.txt"

exe="$deploy/zelk-orvalet"
readelf -h "$exe" | grep -q 'Machine:.*X86-64' || fail "not an x86-64 program"
[ -z "$(readelf -S "$exe" | grep -E '\.symtab|\.debug_')" ] || fail "not stripped"
needed=$(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf -d lists no library at all"
qt=$(grep -i 'qt' <<<"$needed" || true)
[ -z "$qt" ] || fail "it needs Qt's libraries: $qt"
# Only what every X11 desktop has; the xcb-util libraries and xcb's extensions but its keyboard one
# are linked in, not needed, and libdbus-1 is opened at run time (a desktop without it still runs
# the launcher); the C++ runtime is linked in.
unexpected=$(grep -vE '^(libc|libm|ld-linux-x86-64|libX11|libX11-xcb|libxcb(-[a-z]+)?|libxkbcommon(-x11)?|libfreetype|libz)\.so' <<<"$needed" || true)
[ -z "$unexpected" ] || fail "it needs libraries a desktop may lack: $unexpected"
searched=$(readelf -d "$exe" | grep -E '\((RPATH|RUNPATH)\)' || true)
[ -z "$searched" ] || fail "it looks for libraries in folders of its own: $searched"
# Each library linked in has its licence in the package: its line, then its source package's
# copyright with the permission notice.
licence="$scratch/xcb-licence.txt"
for lib in icccm image keysyms render-util util cursor randr shm sync xfixes render shape; do
  ! grep -qx "libxcb-$lib.so.*" <<<"$needed" || fail "libxcb-$lib is needed, not linked in"
  source=$(sed -n "s/^libxcb-$lib: .*, source package \(.*\)$/\1/p" "$licence")
  [ -n "$source" ] || fail "xcb-licence.txt does not name libxcb-$lib"
  awk -v s="==== $source ====" '$0 == s { on = 1; next } /^==== / { on = 0 } on && /Permission is hereby granted/ { found = 1 }
    END { exit !found }' "$licence" || fail "xcb-licence.txt lacks the permission notice of $source"
done
# The newest glibc symbol version it asks for is the oldest glibc it runs on.
newest=$(objdump -T "$exe" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
[ "$(printf '%s\n' "$newest" "$oldest_glibc" | sort -V | tail -n 1)" = "$oldest_glibc" ] \
  || fail "it needs glibc $newest, newer than the $oldest_glibc players are told"

grep -qx "$(sha256sum <"$tarball" | cut -d' ' -f1)  ${tarball##*/}" "$sums" \
  || fail "SHA256SUMS lacks the tarball's sum: $(cat "$sums")"
echo PASS
