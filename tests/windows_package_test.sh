#!/usr/bin/env bash
# What a Windows player gets: the zip holds orvalet.exe, the same file as in deploy/, and the
# licence of the faces built into it, which can be read in the program too; it is a 64-bit GUI program that imports only Windows' own DLLs and carries the icon
# and the version information. Usage: windows_package_test.sh ZIP DEPLOY_DIR OBJDUMP VERSION
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: windows_package_test.sh ZIP DEPLOY_DIR OBJDUMP VERSION" >&2; exit 2; }
zip=$(realpath "$1") deploy=$(realpath "$2") objdump=$3 version=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

[ "$(ls -A "$deploy")" = orvalet.exe ] || fail "deploy/ holds: $(ls -A "$deploy" | tr '\n' ' ')"
(cd "$scratch" && cmake -E tar xf "$zip")
[ "$(cd "$scratch" && find . -mindepth 1 | sort | tr '\n' ' ')" = "./fonts-licence.txt ./orvalet.exe " ] \
  || fail "the zip holds: $(cd "$scratch" && find . -mindepth 1 | tr '\n' ' ')"
cmp -s "$scratch/orvalet.exe" "$deploy/orvalet.exe" || fail "the zip's orvalet.exe is not the deployed one"
licence="$scratch/fonts-licence.txt"
grep -q 'SIL OPEN FONT LICENSE Version 1.1' "$licence" && grep -q 'Copyright (c) 2012 Red Hat' "$licence" \
  || fail "fonts-licence.txt is not the faces' licence"
grep -qF "$(tail -n 1 "$licence")" "$deploy/orvalet.exe" && grep -qF 'Reserved Font Name Liberation' "$deploy/orvalet.exe" \
  || fail "the faces' licence cannot be read in the program"

exe="$deploy/orvalet.exe"
headers=$("$objdump" -p "$exe")
grep -q '^Magic[[:space:]]*020b' <<<"$headers" || fail "not a 64-bit program"
grep -q '^Subsystem[[:space:]]*00000002' <<<"$headers" || fail "not a GUI program (it would open a console)"
cmake -DEXE="$exe" -DOBJDUMP="$objdump" -P "$(dirname "$0")/../cmake/CheckSystemImports.cmake"

# The version block, whose texts are UTF-16.
resources=$("$objdump" -s -j .rsrc "$exe" | awk 'NR > 4 { for (i = 2; i <= 5 && $i ~ /^[0-9a-f]+$/; i++) printf "%s", $i }')
utf16() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n' | sed 's/../&00/g'; }
for text in VS_VERSION_INFO "$version" "Zelk Orvalet" orvalet.exe; do
  grep -qF "$(utf16 "$text")" <<<"$resources" || fail "the version information lacks \"$text\""
done
echo PASS
