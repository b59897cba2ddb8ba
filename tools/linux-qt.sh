#!/usr/bin/env bash
# Prints the folder of a static Qt 6 for x86_64 Linux, making it first when needed, as
# windows-qt.sh does for Windows: the cache, else the ready archive from ../shared/toolchains
# (sha256-checked), else a build of Debian's own qt6-base source, once. A program linked with
# it needs only what every X11 desktop has: xcb and freetype from the system, and Qt's own
# copies of the rest; libdbus-1 (for the AT-SPI bridge, which screen readers need) is loaded at
# run time, so a desktop without it still starts the launcher. No fontconfig: the launcher
# brings its faces and asks the system's fontconfig itself only for a character they lack.
# Progress goes to standard error; standard output is the folder alone.
set -euo pipefail
shopt -s nullglob
top=$(cd "$(dirname "$0")/.." && pwd)
# The folder and the archive are named after the recipe (this script, the cache's, the patches):
# a changed recipe never takes a Qt made by another. An archive is taken only when
# tools/qt-archives.sha256 gives its sum.
recipe=$(cat "$top/tools/linux-qt.sh" "$top/tools/qt-cache.sh" "$top"/tools/qt-patches/*.patch | sha256sum | cut -c1-12)
name=qt6.4.2-linux-static-$recipe
archive="$top/../shared/toolchains/qt6.4.2-linux-x86_64-static-$recipe.tar.xz"
sha256=$(awk -v f="${archive##*/}" '$2 == f { print $1 }' "$top/tools/qt-archives.sha256")
say() { echo "linux-qt: $*" >&2; }
. "$top/tools/qt-cache.sh"
qt_from_cache_or_archive

say "no usable $archive; building static Qt for Linux from Debian's qt6-base source (once, 3-15 min)"
work="$cache/qt6-base-linux-build"
qt_debian_source
# The project's own changes to Qt, each with its reason in its first line.
for p in "$top"/tools/qt-patches/*.patch; do
  patch -d "$src" -p1 --forward --batch --quiet <"$p" >>"$work/patch.log" 2>&1 \
    || { say "${p##*/} does not apply to Debian's source:"; cat "$work/patch.log" >&2; exit 1; }
done
L=/usr/lib/x86_64-linux-gnu
# Without AT-SPI's headers Qt drops its accessibility bridge with only a note: refuse instead.
for h in /usr/include/at-spi-2.0/atspi/atspi.h /usr/include/dbus-1.0/dbus/dbus.h $L/libxcb-util.a $L/libxcb-cursor.a; do
  [ -f "$h" ] || { say "missing $h (tools/install-deps.sh installs it)"; exit 1; }
done
# The xcb-util libraries are linked from Debian's static archives: desktops without Qt often
# lack them. Source and build names are neutral in the objects, so the libraries name no
# folder of this machine.
prefix_map="-ffile-prefix-map=$src/=qtbase/ -ffile-prefix-map=$work/build/=qtbase-build/"
# The archive's prefix: the folder is relocatable, and the release's bytes do not depend on where
# the cache is.
prefix=/opt/qt6.4.2-linux-static
# libdbus-1 opened at run time, not named by the program: without it the launcher still runs,
# only without accessibility. No Xlib: Qt speaks xcb alone (0007 sets WM_NAME), and Xlib's
# set-up and locale files for the title are not read at start. Optimised for size: a smaller
# file is less to read at the first start after boot.
startup_flags=(-DFEATURE_dbus_linked=OFF -DFEATURE_xcb_xlib=OFF -DFEATURE_optimize_size=ON)
# No unwind tables where Qt is built without exceptions (the compiler still makes them where it
# is built with them): nothing is thrown through that code, and the tables were 1.7 MB of the
# file, all of it read at the first start after boot.
unwind_flags="-fno-asynchronous-unwind-tables"
# Parts of Qt no window of the launcher has: each is code and data in the file, read at the first
# start after boot all the same. The MIME database is the system's where a program asks for it.
unused_features=(-DFEATURE_filedialog=OFF -DFEATURE_fontdialog=OFF -DFEATURE_colordialog=OFF
  -DFEATURE_inputdialog=OFF -DFEATURE_errormessage=OFF -DFEATURE_progressdialog=OFF -DFEATURE_wizard=OFF
  -DFEATURE_mdiarea=OFF -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_lcdnumber=OFF
  -DFEATURE_splashscreen=OFF -DFEATURE_syntaxhighlighter=OFF -DFEATURE_undoview=OFF -DFEATURE_undogroup=OFF
  -DFEATURE_undostack=OFF -DFEATURE_undocommand=OFF -DFEATURE_graphicsview=OFF -DFEATURE_keysequenceedit=OFF
  -DFEATURE_fontcombobox=OFF -DFEATURE_dial=OFF -DFEATURE_columnview=OFF -DFEATURE_fscompleter=OFF
  -DFEATURE_toolbox=OFF -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF
  -DFEATURE_textmarkdownwriter=OFF -DFEATURE_pdf=OFF -DFEATURE_movie=OFF -DFEATURE_mimetype_database=OFF)
cmake -G Ninja -S "$src" -B "$work/build" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
  -DCMAKE_C_FLAGS="$prefix_map $unwind_flags" -DCMAKE_CXX_FLAGS="$prefix_map $unwind_flags" \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF \
  -DFEATURE_testlib=ON -DFEATURE_opengl=OFF -DFEATURE_glib=OFF -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF \
  -DFEATURE_xcb=ON -DFEATURE_fontconfig=OFF -DFEATURE_system_freetype=ON -DFEATURE_system_zlib=ON \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_system_libb2=OFF -DFEATURE_system_textmarkdownreader=OFF -DFEATURE_system_png=OFF \
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_wayland=OFF -DFEATURE_linuxfb=OFF -DFEATURE_eglfs=OFF \
  -DFEATURE_vnc=OFF -DFEATURE_sessionmanager=OFF -DFEATURE_accessibility_atspi_bridge=ON \
  -DXCB_ICCCM_LIBRARY=$L/libxcb-icccm.a -DXCB_IMAGE_LIBRARY=$L/libxcb-image.a -DXCB_KEYSYMS_LIBRARY=$L/libxcb-keysyms.a \
  -DXCB_RENDERUTIL_LIBRARY=$L/libxcb-render-util.a -DXCB_UTIL_LIBRARY=$L/libxcb-util.a \
  -DXCB_CURSOR_LIBRARY=$L/libxcb-cursor.a \
  "${startup_flags[@]}" "${unused_features[@]}" >"$work/configure.log" 2>&1 \
  || { tail -n 40 "$work/configure.log" >&2; exit 1; }
grep -q 'Disabling X11 Accessibility Bridge' "$work/configure.log" \
  && { say "Qt's configure dropped the AT-SPI bridge:"; grep -i 'accessibility' "$work/configure.log" >&2; exit 1; }
qt_build_and_install "$prefix"
# The qmake and build-internals files name the source and build folders: neutral names there, as
# in the objects, so a build of this recipe in any cache folder packs to the same bytes
# (tools/pack-qt.sh linux).
grep -rlIF -e "$work" "$qt.partial" | while read -r f; do
  sed -i -e "s|$src|qtbase|g" -e "s|$work/build|qtbase-build|g" "$f"
done
! grep -rlIF -e "$work" "$qt.partial" >&2 || { say "the files above still name $work"; exit 1; }
qt_finish "source qt6-base 6.4.2"
