#!/usr/bin/env bash
# Builds the launcher with its tests and runs the whole suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
"$top/tools/build.sh" -DBUILD_TESTING=ON
cd "$top/build"
ctest --output-on-failure -j"$(nproc)" "$@"
