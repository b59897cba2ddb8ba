#!/usr/bin/env bash
# A root with Debian sid's Wine as a player on a current distribution has it: the amd64 `wine`
# and `wine64` packages alone, whose 64-bit Wine carries the 32-bit Windows side (WoW64, no
# i386 packages), with the release's runtime libraries and what libwine's trigger runs. The
# packages come from the archive's sid suite through an apt configuration of its own (the
# machine's apt setup is left as it was), resolved as on an empty system; the .debs are kept in
# the cache outside the clone ($ORVALET_CACHE, else ~/.cache/orvalet), so a second run
# downloads nothing. Unpacking runs no package script, so the work of libwine's trigger (the
# `wine` alternatives, the zlib DLLs that Wine's own DLLs load) is done after, in the root.
# Usage: wine_sid_root.sh make ROOT
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
[ "${1:-}" = make ] && [ $# -eq 2 ] || { echo "usage: wine_sid_root.sh make ROOT" >&2; exit 2; }
root=$2
say() { echo "wine_sid_root: $*" >&2; }
. "$tests/helpers/debroot.sh"
[ "$(id -u)" -eq 0 ] || { say "needs root, to run libwine's trigger in the root under chroot"; exit 1; }
cache=${ORVALET_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvalet}
store="$cache/wine-sid-root-debs"
debs="$store/debs" apt="$store/apt"
mkdir -p "$debs/partial" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$store/none/partial"
# One apt at a time in the cache: several clones on a machine share it.
exec 9>"$store/.lock"
flock 9

# The machine's own Debian archive, in the sid suite.
mirror=$(sed -n 's/^URIs: *\([^ ]*\/debian\)\/\{0,1\}$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\/debian\)\/\{0,1\} .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror sid main" >"$apt/sources.list"
: >"$store/empty-status"
private=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/parts"
         -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o Dir::State::status="$store/empty-status"
         -o APT::Architectures::=amd64 -o Debug::NoLocking=1 -o APT::Sandbox::User=root -qq)
read_lists() { apt-get "${private[@]}" update >"$store/update.log" 2>&1 || { cat "$store/update.log" >&2; exit 1; }; }
ls "$apt/lists/"*_Packages* >/dev/null 2>&1 || { say "reading sid's package lists"; read_lists; }

# Wine, the release's runtime libraries (as readelf names them), a shell for Debian's wrapper
# scripts, and dpkg for libwine's trigger (update-alternatives, the architecture).
packages=(wine wine64 libx11-6 libx11-xcb1 libxcb1 libxcb-randr0 libxcb-render0 libxcb-shape0 libxcb-shm0
          libxcb-sync1 libxcb-xfixes0 libxcb-xkb1 libxkbcommon0 libxkbcommon-x11-0 xkb-data libfontconfig1
          fontconfig-config libfreetype6 libdbus-1-3 fonts-dejavu-core dash coreutils dpkg)
resolve() {
  apt-get "${private[@]}" -o Dir::Cache::archives="$store/none/" --no-install-recommends --print-uris install "${packages[@]}"
}
fetch() {
  apt-get "${private[@]}" -o Dir::Cache::archives="$debs/" --no-install-recommends --download-only -y install "${packages[@]}" \
    >"$store/download.log" 2>&1
}
uris=$(resolve 2>/dev/null) && fetch || {
  # Lists older than the archive name versions it no longer has: read them anew once.
  say "reading sid's package lists anew"
  read_lists
  uris=$(resolve) && fetch || { cat "$store/download.log" >&2; say "cannot download the packages"; exit 1; }
}
wanted=()
while read -r _ file _; do wanted+=("$file"); done < <(tr -d "'" <<<"$uris")
[ ${#wanted[@]} -gt 0 ] || { say "apt resolved nothing for: ${packages[*]}"; exit 1; }
for file in "${wanted[@]}"; do
  [ -s "$debs/$file" ] || { say "missing after the download: $file"; exit 1; }
done

# Made once for these packages: unpacking them takes a while (libwine alone is 1.1 GB).
made_from=$(printf '%s\n' "${wanted[@]}" | sort)
if [ -f "$root/.made-from" ] && [ "$(cat "$root/.made-from")" = "$made_from" ]; then
  say "$root is already made from these ${#wanted[@]} packages"
  exit 0
fi
debroot_unpack "$root" "$debs" "${wanted[@]}"
[ -e "$root/usr/bin/sh" ] || ln -s dash "$root/usr/bin/sh"
mkdir -p "$root/etc/alternatives" "$root/var/lib/dpkg/alternatives" "$root/var/lib/dpkg/info" "$root/var/log"
chmod 1777 "$root/tmp"

# libwine's trigger, as dpkg runs it once the packages are in place.
libwine=$(printf '%s\n' "${wanted[@]}" | grep '^libwine_')
dpkg-deb --ctrl-tarfile "$debs/$libwine" | tar -xO ./postinst >"$root/var/lib/dpkg/info/libwine.postinst"
chmod 755 "$root/var/lib/dpkg/info/libwine.postinst"
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin chroot "$root" /var/lib/dpkg/info/libwine.postinst triggered libwine
for made in usr/bin/wine usr/bin/wine64 usr/lib/x86_64-linux-gnu/wine/i386-windows/zlib1.dll; do
  chroot "$root" /usr/bin/test -e "/$made" || { say "libwine's trigger did not make /$made"; exit 1; }
done
# A WoW64 Wine: no 32-bit Unix side anywhere, the 32-bit Windows side beside the 64-bit Unix one.
found=$(find "$root" -name 'i386-unix' -print -quit)
[ -z "$found" ] || { say "the root has a 32-bit Unix side of Wine: $found"; exit 1; }
[ -f "$root/usr/lib/x86_64-linux-gnu/wine/i386-windows/ntdll.dll" ] \
  || { say "the root's Wine has no 32-bit Windows side beside its 64-bit one"; exit 1; }
echo "$made_from" >"$root/.made-from"
say "made $root from ${#wanted[@]} packages"
