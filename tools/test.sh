#!/usr/bin/env bash
# Builds the launcher for Linux and for Windows with their tests and runs the whole suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
"$top/tools/build.sh" -DBUILD_TESTING=ON
# The Windows build and its tests, which run under Wine in the same CTest run.
"$top/tools/build-windows.sh" -DBUILD_TESTING=ON
cd "$top/build"
ctest --output-on-failure -j"$(nproc)" "$@"
