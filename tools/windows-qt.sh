#!/usr/bin/env bash
# Prints the folder of a static Qt 6 for 64-bit Windows (MinGW-w64), making it first when needed:
# the one in the cache when it is there, else the ready archive from ../shared/toolchains
# unpacked into the cache when its sha256 is the expected one, else a build of Debian's own
# qt6-base source, once. The cache lives outside the clone: $ORVALET_CACHE, else ~/.cache/orvalet.
# Progress goes to standard error; standard output is the folder alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
name=qt6.4.2-mingw64-static
archive="$top/../shared/toolchains/$name.tar.xz"
sha256=ffd36718990b6723e547c0792822d4ce1ad2f20dde49c21a6400ecc644fcd4dc
cache=${ORVALET_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvalet}
qt="$cache/$name"
say() { echo "windows-qt: $*" >&2; }

# A folder counts only once it is whole: the stamp is written last.
if [ -f "$qt/.complete" ]; then
  echo "$qt"
  exit 0
fi
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ -f "$qt/.complete" ]; then
  echo "$qt"
  exit 0
fi
rm -rf "$qt" "$qt.partial"

usable=
if [ -f "$archive" ]; then
  say "checking $archive"
  if echo "$sha256  $archive" | sha256sum --check --status; then
    usable=1
  else
    say "$archive does not have the expected sha256: not using it"
  fi
fi
if [ -n "$usable" ]; then
  mkdir -p "$qt.partial"
  tar -xJf "$archive" -C "$qt.partial" --strip-components=1
  echo "archive $sha256" >"$qt.partial/.complete"
  mv "$qt.partial" "$qt"
  say "unpacked into $qt"
  echo "$qt"
  exit 0
fi

# No archive: build Debian's qt6-base 6.4.2 with the MinGW -posix compilers and the host's Qt
# tools. apt works from a private folder, with deb-src lines made from the machine's own Debian
# sources, so the system's apt setup is left as it was.
say "no usable $archive; building Qt for Windows from Debian's qt6-base source (once, 10-30 min)"
work="$cache/qt6-base-build"
rm -rf "$work"
mkdir -p "$work/apt/parts" "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
. /etc/os-release
{
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed -n 'p' "$f" && echo
  done
} | awk -v suite="$VERSION_CODENAME" '
    BEGIN { RS = ""; FS = "\n" }
    # deb822 stanzas of the Debian archive proper, turned into source stanzas
    /(^|\n)Types:.*deb/ && $0 ~ ("Suites:[^\n]*" suite "( |\n|$)") {
      out = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^#/) continue
        if ($i ~ /^Types:/) $i = "Types: deb-src"
        if ($i ~ /^Suites:/) $i = "Suites: " suite
        out = out $i "\n"
      }
      print out
    }' >"$work/apt/parts/src.sources"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  grep -E "^deb [^#]* $VERSION_CODENAME " "$f" | sed 's/^deb /deb-src /' || true
done >"$work/apt/sources.list"
[ -s "$work/apt/parts/src.sources" ] || [ -s "$work/apt/sources.list" ] \
  || { say "found no Debian $VERSION_CODENAME entry in the apt sources"; exit 1; }
apt_private=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/parts"
             -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache"
             -o Debug::NoLocking=1)
apt-get "${apt_private[@]}" -qq update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
(cd "$work/src" && apt-get "${apt_private[@]}" -qq source --download-only qt6-base) \
  >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
orig=$(ls "$work"/src/qt6-base_6.4.2*.orig.tar.xz 2>/dev/null | head -n 1)
[ -n "$orig" ] || { say "Debian's qt6-base source is not 6.4.2:"; ls "$work/src" >&2; exit 1; }
tar -xJf "$orig" -C "$work/src"

cmake -G Ninja -S "$work/src/qtbase-everywhere-src-6.4.2" -B "$work/build" \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw64-posix.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$qt.partial" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_testlib=ON -DFEATURE_tabletevent=OFF \
  -DFEATURE_vulkan=OFF -DFEATURE_system_zlib=OFF >"$work/configure.log" 2>&1 \
  || { tail -n 40 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 \
  || { tail -n 40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; exit 1; }
# Like the archive's: the toolchain file travels with the Qt, so the folder works from anywhere.
cp "$top/cmake/mingw64-posix.cmake" "$qt.partial/lib/cmake/Qt6/mingw64-posix.cmake"
sed -i 's|^set(__qt_initially_configured_toolchain_file .*|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/mingw64-posix.cmake")|' \
  "$qt.partial/lib/cmake/Qt6/qt.toolchain.cmake"
echo "source qt6-base 6.4.2" >"$qt.partial/.complete"
mv "$qt.partial" "$qt"
rm -rf "$work"
say "built into $qt"
echo "$qt"
