#!/usr/bin/env bash
# Cross-builds the launcher for 64-bit Windows into build/windows with MinGW-w64 and a static
# Qt (tools/windows-qt.sh finds or makes it), then lays out what a player copies beside
# VEVEDA.exe in build/windows/deploy and zips it. Arguments go to CMake's configure step
# (e.g. -DBUILD_TESTING=ON for the tests that run under Wine).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/windows"
. "$top/tools/release-env.sh"
mkdir -p "$out"
qt=$("$top/tools/windows-qt.sh")
# A folder configured against another Qt (a recipe since changed) would keep linking that one.
if [ -f "$out/CMakeCache.txt" ] && ! grep -qxF "Qt6_DIR:PATH=$qt/lib/cmake/Qt6" "$out/CMakeCache.txt"; then
  rm -rf "$out"
  mkdir -p "$out"
fi
cmake -G Ninja -S "$top" -B "$out" -DCMAKE_CXX_FLAGS="$release_prefix_map" \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$top/cmake/mingw64-posix.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release "$@" >"$out.configure.log" 2>&1 \
  || { cat "$out.configure.log" >&2; exit 1; }
# qt-cmake only warns when the chainloaded toolchain is missing, then builds for the host.
grep -qs 'set(CMAKE_CXX_COMPILER ".*x86_64-w64-mingw32-g++-posix")' "$out"/CMakeFiles/*/CMakeCXXCompiler.cmake \
  || { echo "build-windows.sh: the build is not using the MinGW compiler" >&2; exit 1; }
cmake --build "$out" -j"$(nproc)"
cmake --build "$out" --target windows-package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
release_made "$out/orvalet-$version-windows-x86_64.zip"
release_sums "$version"
