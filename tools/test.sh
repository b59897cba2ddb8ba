#!/usr/bin/env bash
# Builds the launcher for Linux (the development build and the release) and for Windows with
# their tests and runs the whole suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
# Some kernels run no 32-bit programs, Wine's 32-bit loader among them: asked once for the whole
# run. The tests that touch Wine then run through Wine's 64-bit loader with 64-bit stand-ins, and
# those whose point is 32-bit code are skipped (tests/helpers/hostbits.sh).
kernel=0
said=$("$top/tools/kernel-runs-32bit.sh") || kernel=$?
echo "test.sh: $said"
if [ "$kernel" -eq 1 ]; then export ORVALET_KERNEL_RUNS_32BIT=no; else export ORVALET_KERNEL_RUNS_32BIT=yes; fi
# The Linux release first: the tests also run its zelk-orvalet.
"$top/tools/build-linux-release.sh"
"$top/tools/build.sh" -DBUILD_TESTING=ON -DORVALET_RELEASE_DIR="$top/build/linux"
# The Windows build and its tests, which run under Wine in the same CTest run.
"$top/tools/build-windows.sh" -DBUILD_TESTING=ON
cd "$top/build"
# What the tests leave in the temporary folder, such as the lock every launcher keeps for its
# game folder, goes with the run; and no launcher puts one into the desktop's runtime folder.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvalet-tests.XXXXXX")
chmod 1777 "$scratch" # as /tmp: tests that drop to an ordinary user make their folders here too
trap 'rm -rf "$scratch"' EXIT
status=0
env -u XDG_RUNTIME_DIR TMPDIR="$scratch" ctest --output-on-failure -j"$(nproc)" "$@" | tee "$scratch/ctest.out" \
  || status=${PIPESTATUS[0]}
# The skipped ones, each with the last line it printed, which says why.
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$scratch/ctest.out")
if [ -n "$skipped" ]; then
  echo "test.sh: $(grep -c . <<<"$skipped") skipped on this machine ($said):"
  while read -r name; do
    why=$(awk -v name="$name" '
      $0 ~ "^[0-9]+/[0-9]+ Test: " && substr($0, index($0, ": ") + 2) == name { mine = 1; next }
      mine && /^<end of output>$/ { print last; exit }
      mine && NF { last = $0 }' Testing/Temporary/LastTest.log)
    echo "  $name: ${why:-(it said nothing)}"
  done <<<"$skipped"
else
  echo "test.sh: nothing was skipped ($said)"
fi
# The launcher and its Qt Test programs again, under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build of their own.
"$top/tools/test-sanitized.sh" "$@" || status=1
exit "$status"
