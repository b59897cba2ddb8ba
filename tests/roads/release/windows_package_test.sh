#!/usr/bin/env bash
# What a Windows player gets: the zip holds orvalet.exe, the same file as in deploy/, and the
# licence of the faces built into it, which can be read in the program too; it is a 64-bit GUI
# program that imports only Windows' own DLLs and carries the icon, the version information and
# its application manifest, and it names no folder of the machine that built it (nor does the
# zip's licence). Usage: windows_package_test.sh ZIP DEPLOY_DIR OBJDUMP VERSION
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
[ $# -eq 4 ] || { echo "usage: windows_package_test.sh ZIP DEPLOY_DIR OBJDUMP VERSION" >&2; exit 2; }
zip=$(realpath "$1") deploy=$(realpath "$2") objdump=$3 version=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$tests/helpers/licencecheck.sh"
. "$tests/helpers/buildfolders.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

[ "$(ls -A "$deploy")" = orvalet.exe ] || fail "deploy/ holds: $(ls -A "$deploy" | tr '\n' ' ')"
(cd "$scratch" && cmake -E tar xf "$zip")
[ "$(cd "$scratch" && find . -mindepth 1 | sort | tr '\n' ' ')" = "./fonts-licence.txt ./orvalet.exe " ] \
  || fail "the zip holds: $(cd "$scratch" && find . -mindepth 1 | tr '\n' ' ')"
cmp -s "$scratch/orvalet.exe" "$deploy/orvalet.exe" || fail "the zip's orvalet.exe is not the deployed one"
faces_licence_travels "$scratch/fonts-licence.txt" "$deploy/orvalet.exe"
names_no_build_folder "$scratch/orvalet.exe" "$scratch/fonts-licence.txt"

exe="$deploy/orvalet.exe"
headers=$("$objdump" -p "$exe")
grep -q '^Magic[[:space:]]*020b' <<<"$headers" || fail "not a 64-bit program"
grep -q '^Subsystem[[:space:]]*00000002' <<<"$headers" || fail "not a GUI program (it would open a console)"
cmake -DEXE="$exe" -DOBJDUMP="$objdump" -P "$tests/../cmake/CheckSystemImports.cmake"

# The version block, whose texts are UTF-16.
resources=$("$objdump" -s -j .rsrc "$exe" | awk 'NR > 4 { for (i = 2; i <= 5 && $i ~ /^[0-9a-f]+$/; i++) printf "%s", $i }')
utf16() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n' | sed 's/../&00/g'; }
for text in VS_VERSION_INFO "$version" "Zelk Orvalet" orvalet.exe; do
  grep -qF "$(utf16 "$text")" <<<"$resources" || fail "the version information lacks \"$text\""
done
# The application manifest: the player's own rights, the Windows versions it is made for up to
# 10 and 11, and no DPI awareness, which Qt sets itself.
manifest=$(strings -a "$exe" | sed -n '/<assembly /,/<\/assembly>/p')
[ -n "$manifest" ] || fail "no application manifest"
grep -q '<requestedExecutionLevel level="asInvoker"' <<<"$manifest" || fail "the manifest does not ask for asInvoker"
for os in e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a \
          4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 \
          8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  grep -qi "<supportedOS Id=\"{$os}\"/>" <<<"$manifest" || fail "the manifest lacks the supported OS {$os}"
done
! grep -qi 'dpiAware' <<<"$manifest" || fail "the manifest sets a DPI awareness, which Qt sets itself"
echo PASS
