# Sourced by windows-qt.sh and linux-qt.sh: one static Qt in the cache outside the clone
# ($ORVALET_CACHE, else ~/.cache/orvalet), taken from a ready archive when its sha256 is the
# expected one, else built once from Debian's own qt6-base source.
# The caller sets: top, name (the cache folder's name), archive, sha256, and say().
cache=${ORVALET_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvalet}
qt="$cache/$name"

# Prints the folder and ends the script when it is already whole (the stamp is written last),
# or when the archive is there to unpack. Otherwise returns, holding the cache's lock, with
# no half-made folder left behind.
qt_from_cache_or_archive() {
  if [ -f "$qt/.complete" ]; then echo "$qt"; exit 0; fi
  mkdir -p "$cache"
  exec 9>"$cache/.lock"
  flock 9
  if [ -f "$qt/.complete" ]; then echo "$qt"; exit 0; fi
  rm -rf "$qt" "$qt.partial"
  [ -f "$archive" ] || return 0
  if [ -z "$sha256" ]; then
    say "no sum listed for ${archive##*/} in tools/qt-archives.sha256: not using it"
    return 0
  fi
  say "checking $archive"
  if ! echo "$sha256  $archive" | sha256sum --check --status; then
    say "$archive does not have the expected sha256: not using it"
    return 0
  fi
  mkdir -p "$qt.partial"
  tar -xJf "$archive" -C "$qt.partial" --strip-components=1
  echo "archive $sha256" >"$qt.partial/.complete"
  mv "$qt.partial" "$qt"
  say "unpacked into $qt"
  echo "$qt"
  exit 0
}

# Fetches and unpacks Debian's qt6-base 6.4.2 source into $work/src. apt works from a private
# folder, with deb-src lines made from the machine's own Debian sources, so the system's apt
# setup is left as it was.
qt_debian_source() {
  # What the build would otherwise take from whoever runs it: rcc writes SOURCE_DATE_EPOCH into
  # Qt's resources (a release build sets it to its commit's time, so the Qt would hold the time
  # of the commit that first needed it), here the time of the 6.4.2 source's own files; and the
  # umask gives the installed folders' modes, which the archive keeps.
  export SOURCE_DATE_EPOCH=1668585264
  umask 022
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
  local apt_private=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/parts"
                     -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache"
                     -o Debug::NoLocking=1)
  apt-get "${apt_private[@]}" -qq update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
  (cd "$work/src" && apt-get "${apt_private[@]}" -qq source --download-only qt6-base) \
    >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
  local orig
  orig=$(ls "$work"/src/qt6-base_6.4.2*.orig.tar.xz 2>/dev/null | head -n 1)
  [ -n "$orig" ] || { say "Debian's qt6-base source is not 6.4.2:"; ls "$work/src" >&2; exit 1; }
  tar -xJf "$orig" -C "$work/src"
  src="$work/src/qtbase-everywhere-src-6.4.2"
}

# Builds and installs the configured $work/build into $qt.partial, logging beside it, with a
# line of progress a minute so a first run does not look stuck. With PREFIX, the folder Qt was
# configured for, it is installed through a staging folder and moved: Qt writes its prefix into
# every program, so a Qt built here then gives the same bytes as the archive built for PREFIX.
qt_build_and_install() {
  local configured_prefix=${1:-}
  cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 &
  local builder=$! ticks=0
  while kill -0 "$builder" 2>/dev/null; do
    sleep 5
    ticks=$((ticks + 1))
    [ $((ticks % 12)) -ne 0 ] \
      || say "building Qt: $((ticks / 12)) min, step $(grep -o '^\[[0-9]*/[0-9]*\]' "$work/build.log" | tail -n 1)"
  done
  wait "$builder" || { tail -n 40 "$work/build.log" >&2; exit 1; }
  if [ -z "$configured_prefix" ]; then
    cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; exit 1; }
    return
  fi
  DESTDIR="$work/staged" cmake --install "$work/build" >"$work/install.log" 2>&1 \
    || { tail -n 40 "$work/install.log" >&2; exit 1; }
  mv "$work/staged$configured_prefix" "$qt.partial"
}

# The folder counts once the stamp is in it; the build folder goes.
qt_finish() {
  echo "$1" >"$qt.partial/.complete"
  mv "$qt.partial" "$qt"
  rm -rf "$work"
  say "built into $qt"
  echo "$qt"
}
