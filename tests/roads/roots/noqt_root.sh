#!/usr/bin/env bash
# A root as a desktop with no Qt would have it: only the runtime packages that every X11
# desktop has, with their own dependencies as apt resolves them on an empty system, unpacked
# with dpkg-deb from Debian's archive (no package scripts run). The .debs are kept in the cache
# outside the clone ($ORVALET_CACHE, else ~/.cache/orvalet), so a second run downloads nothing.
# Usage: noqt_root.sh make ROOT [--suite SUITE] [--without PACKAGE] [DEV_BUILD_ORVALET]
#   --suite: the packages of that Debian suite (trixie, sid), read with an apt configuration of
#   the root's own, so a newer distribution is tried; by default the machine's own.
#   --without: a desktop that lacks that package (libdbus-1-3): it must not be in the root.
#   The development build, when given, must fail there for want of Qt: the root is no desktop
#   that happens to have it.
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
usage() { echo "usage: noqt_root.sh make ROOT [--suite SUITE] [--without PACKAGE] [DEV_BUILD_ORVALET]" >&2; exit 2; }
[ "${1:-}" = make ] && [ $# -ge 2 ] || usage
args=("$@") root=$2 suite= without= dev=
shift 2
while [ $# -gt 0 ]; do
  case $1 in
    --suite) [ $# -ge 2 ] || usage; suite=$2; shift 2 ;;
    --without) [ $# -ge 2 ] || usage; without=$2; shift 2 ;;
    *) dev=$1; shift ;;
  esac
done
say() { echo "noqt_root: $*" >&2; }
. "$tests/helpers/debroot.sh"
cache=${ORVALET_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvalet}
debs="$cache/noqt-root-debs${suite:+-$suite}"
mkdir -p "$debs"

# Another suite's package lists in a folder of their own, from the machine's own mirror and
# keys; the system's apt setup is left as it was.
apt_suite=()
if [ -n "$suite" ]; then
  lists="$cache/noqt-root-apt-$suite"
  mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)\/* *$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
  mkdir -p "$lists/parts" "$lists/lists/partial" "$lists/cache/archives/partial"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror:-http://deb.debian.org/debian} $suite main" \
    >"$lists/sources.list"
  apt_suite=(-o Dir::Etc::SourceList="$lists/sources.list" -o Dir::Etc::SourceParts="$lists/parts"
             -o Dir::State::Lists="$lists/lists" -o Dir::Cache="$lists/cache" -o Debug::NoLocking=1)
  # Read once, and anew when a day old: the suite moves.
  if [ -z "$(find "$lists/lists" -maxdepth 1 -name '*_Packages*' -mmin -1440 -print -quit)" ]; then
    say "reading the package lists of $suite"
    apt-get "${apt_suite[@]}" -qq -o APT::Sandbox::User=root update || { say "cannot read the package lists of $suite"; exit 1; }
  fi
fi

packages=(libc6 libstdc++6 libgcc-s1 libx11-6 libx11-xcb1 libxcb1 libxkbcommon0 libxkbcommon-x11-0 xkb-data
          libfontconfig1 fontconfig-config libfreetype6 libdbus-1-3 fonts-dejavu-core)
[ -z "$without" ] || mapfile -t packages < <(printf '%s\n' "${packages[@]}" | grep -vx -- "$without")
# The X extension libraries of the libxcb source package, as the archive lists them.
mapfile -t xcb < <(apt-cache "${apt_suite[@]}" show --no-all-versions $(apt-cache "${apt_suite[@]}" pkgnames libxcb- | grep -vE -- '-(dev|doc)$') 2>/dev/null \
                   | awk '/^Package:/ { p = $2 } /^Source: libxcb( |$)/ { print p }' | sort -u)
[ ${#xcb[@]} -gt 5 ] || { say "the archive lists only these libxcb extension libraries: ${xcb[*]}"; exit 1; }
packages+=("${xcb[@]}")

# apt's own resolution on a system with nothing installed: the first of alternatives, no
# recommends; the .debs it names are fetched once.
# (An empty archive folder too, so that every .deb is named, not only those apt lacks.)
: >"$debs/empty-status"
mkdir -p "$debs/none/partial"
resolve=(-o Dir::State::status="$debs/empty-status" -o Dir::Cache::archives="$debs/none/"
         -o APT::Architectures::=amd64 --no-install-recommends)
uris=$(apt-get "${apt_suite[@]}" "${resolve[@]}" --print-uris -qq install "${packages[@]}")
[ -n "$uris" ] || { say "apt resolved nothing for: ${packages[*]}"; exit 1; }
wanted=() missing=()
while read -r uri file _; do
  wanted+=("$file")
  # pkg_version_arch.deb, with the epoch's colon as %3a: fetched as pkg=version.
  [ -s "$debs/$file" ] || missing+=("$(sed 's/_\([^_]*\)_[^_]*\.deb$/=\1/;s/%3a/:/g' <<<"$file")")
done < <(tr -d "'" <<<"$uris")
if [ ${#missing[@]} -gt 0 ]; then
  say "downloading ${#missing[@]} packages into $debs"
  fetch() { (cd "$debs" && apt-get "${apt_suite[@]}" -qq -o APT::Sandbox::User=root download "$@"); }
  # Package lists older than the archive name versions it no longer has: read them anew once.
  if ! fetch "${missing[@]}"; then
    [ -z "${NOQT_ROOT_LISTS_READ:-}" ] || { say "cannot download them"; exit 1; }
    say "reading the package lists anew"
    apt-get "${apt_suite[@]}" -qq update
    NOQT_ROOT_LISTS_READ=1 exec "$0" "${args[@]}"
  fi
fi

# What the launcher reaches in a desktop's root: its home, and mount points for /proc, /dev
# and the X server's socket folder.
debroot_unpack "$root" "$debs" "${wanted[@]}"
mkdir -p "$root/etc"
echo "${wanted[*]%%_*}" >"$root/etc/root-packages"
say "made $root from ${#wanted[@]} packages"

found=$(find "$root" -mindepth 1 -iname '*qt*' -print -quit)
[ -z "$found" ] || { say "the root has Qt in it: $found"; exit 1; }
if [ -n "$without" ]; then
  ! grep -qw -- "$without" "$root/etc/root-packages" || { say "the root has $without in it"; exit 1; }
  if [ "$without" = libdbus-1-3 ]; then
    found=$(find "$root" -name 'libdbus-1.so*' -print -quit)
    [ -z "$found" ] || { say "the root has libdbus in it: $found"; exit 1; }
  fi
fi
if [ -n "$dev" ]; then
  cp "$dev" "$root/dev-build-orvalet"
  if out=$(chroot "$root" /dev-build-orvalet 2>&1); then
    say "the development build, linked against a shared Qt, ran in the root: it is no root without Qt"; exit 1
  fi
  grep -q 'libQt6' <<<"$out" || { say "the development build failed there for another reason: $out"; exit 1; }
  rm "$root/dev-build-orvalet"
fi
