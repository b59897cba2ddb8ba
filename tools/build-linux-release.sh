#!/usr/bin/env bash
# Builds the Linux release into build/linux against a static Qt (tools/linux-qt.sh finds or
# makes it): build/linux/deploy/zelk-orvalet, stripped, which needs no Qt on the player's machine,
# and build/linux/orvalet-VERSION-linux-x86_64.tar.gz with that file at its top, beside the
# licence of the faces built into it (fonts-licence.txt) and that of the xcb libraries linked
# into it (xcb-licence.txt). Two builds of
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
# loaded and bound at every start. So are xcb's extension libraries that only Qt uses: six files
# fewer to look up and read at the first start after boot. libxcb-xkb stays shared, as
# libxkbcommon-x11 needs it.
# The xcb libraries linked in: Qt's package is told each one (libxcb-render-util as
# XCB_RENDERUTIL_LIBRARY), and the tarball carries each one's licence.
# Linked by lld, which lays out the functions and read-only data the start uses in the order of
# tools/linux-start-order.txt (tools/start-order.sh writes it), at the start of their sections:
# the start then touches 1.3 MB of code, not 3 MB spread over all 7, so fewer page faults and,
# from a drive that reads ahead little, half the bytes. A name the list holds and the link does
# not (after a change of Qt or of the start) is only left out of the order.
xcb_linked=(icccm image keysyms render-util util cursor randr shm sync xfixes render shape)
xcb_static=()
for lib in "${xcb_linked[@]}"; do
  name=${lib//-/}
  xcb_static+=("-DXCB_${name^^}_LIBRARY=$L/libxcb-$lib.a")
done
"$qt/bin/qt-cmake" -G Ninja -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_SKIP_RPATH=ON \
  -DCMAKE_CXX_FLAGS="$release_prefix_map -ffunction-sections -fdata-sections" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,--gc-sections -Wl,--as-needed -static-libstdc++ -static-libgcc" \
  -DORVALET_START_ORDER="$top/tools/linux-start-order.txt" \
  "${xcb_static[@]}" \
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
# The xcb libraries linked in: which library each is, then each source package's copyright file
# once, as Debian ships them.
{
  echo "The xcb libraries linked into zelk-orvalet, from Debian's packages, unmodified:"
  sources=() copyright=()
  for lib in "${xcb_linked[@]}"; do
    pkg=$(dpkg -S "$L/libxcb-$lib.a" | cut -d: -f1)
    source=$(dpkg-query -W -f='${source:Package}' "$pkg")
    echo "libxcb-$lib: $pkg $(dpkg-query -W -f='${Version}' "$pkg"), source package $source"
    [[ " ${sources[*]} " == *" $source "* ]] || { sources+=("$source"); copyright+=("/usr/share/doc/$pkg/copyright"); }
  done
  for i in "${!sources[@]}"; do
    printf '\n==== %s ====\n\n' "${sources[$i]}"
    cat "${copyright[$i]}"
  done
} >"$package/xcb-licence.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$package/fonts-licence.txt" "$package/xcb-licence.txt"
release_tar "$tarball" "$package" zelk-orvalet fonts-licence.txt xcb-licence.txt
release_sums "$version"
