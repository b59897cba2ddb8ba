#!/usr/bin/env bash
# Builds the launcher for Linux (the development build and the release) and for Windows with
# their tests and runs the whole suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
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
env -u XDG_RUNTIME_DIR TMPDIR="$scratch" ctest --output-on-failure -j"$(nproc)" "$@"
