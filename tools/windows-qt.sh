#!/usr/bin/env bash
# Prints the folder of a static Qt 6 for 64-bit Windows (MinGW-w64), making it first when needed:
# the one in the cache when it is there, else the ready archive from ../shared/toolchains
# unpacked into the cache when its sha256 is the expected one, else a build of Debian's own
# qt6-base source, once. The cache lives outside the clone: $ORVALET_CACHE, else ~/.cache/orvalet.
# Progress goes to standard error; standard output is the folder alone.
set -euo pipefail
shopt -s nullglob
top=$(cd "$(dirname "$0")/.." && pwd)
# The folder and the archive are named after the recipe (this script, the cache's, the patches),
# as in linux-qt.sh: a changed recipe never takes a Qt made by another. An archive is taken only
# when tools/qt-archives.sha256 gives its sum.
recipe=$(cat "$top/tools/windows-qt.sh" "$top/tools/qt-cache.sh" "$top"/tools/qt-patches/windows/*.patch | sha256sum | cut -c1-12)
name=qt6.4.2-mingw64-static-$recipe
archive="$top/../shared/toolchains/$name.tar.xz"
sha256=$(awk -v f="${archive##*/}" '$2 == f { print $1 }' "$top/tools/qt-archives.sha256")
say() { echo "windows-qt: $*" >&2; }
. "$top/tools/qt-cache.sh"
qt_from_cache_or_archive

# No archive: build Debian's qt6-base 6.4.2 with the MinGW -posix compilers and the host's Qt tools.
say "no usable $archive; building Qt for Windows from Debian's qt6-base source (once, 10-30 min)"
work="$cache/qt6-base-build"
qt_debian_source
# The project's own changes to Qt for Windows, each with its reason in its first line.
for p in "$top"/tools/qt-patches/windows/*.patch; do
  patch -d "$src" -p1 --forward --batch --quiet <"$p" >>"$work/patch.log" 2>&1 \
    || { say "${p##*/} does not apply to Debian's source:"; cat "$work/patch.log" >&2; exit 1; }
done
# Source and build names neutral in the objects, as in linux-qt.sh: the static libraries go into
# the players' orvalet.exe, which then names no folder of this machine.
prefix_map="-ffile-prefix-map=$src/=qtbase/ -ffile-prefix-map=$work/build/=qtbase-build/"
# A neutral prefix, not the cache folder: Qt writes its prefix into QtCore (and so into
# orvalet.exe) and into its CMake and qmake files; the folder is relocatable all the same.
prefix=/opt/qt6.4.2-mingw64-static
cmake -G Ninja -S "$src" -B "$work/build" \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw64-posix.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map" \
  -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_testlib=ON -DFEATURE_tabletevent=OFF \
  -DFEATURE_vulkan=OFF -DFEATURE_system_zlib=OFF >"$work/configure.log" 2>&1 \
  || { tail -n 40 "$work/configure.log" >&2; exit 1; }
qt_build_and_install "$prefix"
# The qmake and build-internals files name the source and build folders: neutral names there, as
# in the objects, so a build of this recipe in any cache folder packs to the same bytes
# (tools/pack-qt.sh windows).
grep -rlIF -e "$work" "$qt.partial" | while read -r f; do
  sed -i -e "s|$src|qtbase|g" -e "s|$work/build|qtbase-build|g" "$f"
done
# Like the archive's: the toolchain file travels with the Qt, so the folder works from anywhere.
cp "$top/cmake/mingw64-posix.cmake" "$qt.partial/lib/cmake/Qt6/mingw64-posix.cmake"
sed -i 's|^set(__qt_initially_configured_toolchain_file .*|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/mingw64-posix.cmake")|' \
  "$qt.partial/lib/cmake/Qt6/qt.toolchain.cmake"
# Nothing, the libraries included, names the work folder (the staging folder is in it) or the
# clone, whose toolchain file Qt was configured with.
! grep -rlF -e "$work" -e "$top/cmake/" "$qt.partial" >&2 || { say "the files above still name $work or $top"; exit 1; }
qt_finish "source qt6-base 6.4.2"
