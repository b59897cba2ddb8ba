#!/usr/bin/env bash
# Builds the Linux release into build/linux against a static Qt (tools/linux-qt.sh finds or
# makes it): build/linux/deploy/zelk-orvalet, stripped, which needs no Qt on the player's machine,
# and build/linux/orvalet-VERSION-linux-x86_64.tar.gz with that file at its top, beside the
# licence of the faces built into it (fonts-licence.txt). Two builds of
# one commit give the same bytes: the time is the commit's, and no build folder is named inside.
# Arguments go to CMake's configure step.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/linux"
. "$top/tools/release-env.sh"
mkdir -p "$out"
qt=$("$top/tools/linux-qt.sh")
# A folder configured against another Qt (a recipe since changed) would keep linking that one.
if [ -f "$out/CMakeCache.txt" ] && ! grep -qxF "Qt6_DIR:PATH=$qt/lib/cmake/Qt6" "$out/CMakeCache.txt"; then
  rm -rf "$out"
  mkdir -p "$out"
fi
L=/usr/lib/x86_64-linux-gnu
# Qt's package looks the xcb-util libraries up again here, so the static choice is repeated;
# libxcb-image needs libxcb-util, which Qt's link line does not name, so it comes last.
# Position-independent, as the system builds its programs, so that the program's own code is
# placed at random: a fixed address would save relocating some 32,000 pointers at every start
# (1 to 4 ms and 70 kB of private memory, measured side by side), not worth that protection.
# No RPATH or RUNPATH: Qt's project set-up names the program's folder and the one above it,
# which for the launcher are the game's; the loader would take a library there before the
# system's. The program needs no library of its own.
# The C++ runtime is linked in: it reads no file of the system's, and two libraries fewer are
# loaded and bound at every start.
"$qt/bin/qt-cmake" -G Ninja -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_SKIP_RPATH=ON \
  -DCMAKE_CXX_FLAGS="$release_prefix_map -ffunction-sections -fdata-sections" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,--gc-sections -Wl,--as-needed -static-libstdc++ -static-libgcc" \
  -DXCB_ICCCM_LIBRARY=$L/libxcb-icccm.a -DXCB_IMAGE_LIBRARY=$L/libxcb-image.a \
  -DXCB_KEYSYMS_LIBRARY=$L/libxcb-keysyms.a -DXCB_RENDERUTIL_LIBRARY=$L/libxcb-render-util.a \
  -DXCB_UTIL_LIBRARY=$L/libxcb-util.a -DXCB_CURSOR_LIBRARY=$L/libxcb-cursor.a \
  -DCMAKE_CXX_STANDARD_LIBRARIES="$L/libxcb-util.a" "$@" >"$out.configure.log" 2>&1 \
  || { cat "$out.configure.log" >&2; exit 1; }
cmake --build "$out" --target orvalet -j"$(nproc)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
deploy="$out/deploy" package="$out/package" tarball="$out/orvalet-$version-linux-x86_64.tar.gz"
rm -rf "$deploy" "$package" "$tarball"
cmake --install "$out" --component launcher --strip --prefix "$deploy" >/dev/null
touch -d "@$SOURCE_DATE_EPOCH" "$deploy/zelk-orvalet"
mkdir "$package"
cp -p "$deploy/zelk-orvalet" "$package/zelk-orvalet"
install -m 644 "$out/fonts-licence.txt" "$package/fonts-licence.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$package/fonts-licence.txt"
release_tar "$tarball" "$package" zelk-orvalet fonts-licence.txt
release_sums "$version"
