#!/usr/bin/env bash
# The release with a WoW64 Wine: in the root of Debian sid's amd64 `wine` that
# tests/roads/roots/wine_sid_root.sh makes (no 32-bit Unix part at all), under chroot in private mount and
# network namespaces, the display reached through the X server's socket alone, "Yes" starts
# copies of Wine's own 32-bit programs from the root's i386-windows folder as the minimizer
# (clock.exe) and the game (winemine.exe), and the launcher ends with status 0: once with
# Debian's wrapper as `wine` on PATH, once with `wine` on PATH being the 64-bit loader itself,
# as Arch's /usr/bin/wine and an installed Wine 11 are. Every Wine call has a hard limit, and
# the root's wineserver is ended at the end.
# Usage, on a display of its own (tools/with-display.sh): wine_sid_root_test.sh ROOT RELEASE WORK
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
[ $# -eq 3 ] || { echo "usage: wine_sid_root_test.sh ROOT RELEASE WORK" >&2; exit 2; }
mkdir -p "$3"
root=$(cd "$1" && pwd) release=$2 work=$(cd "$3" && pwd)
say() { echo "wine_sid_root_test: $*" >&2; }
fail() { say "$*"; exit 1; }
. "$tests/support/xsearch.sh"
command -v xdotool >/dev/null || fail "xdotool is missing"
dlls=/usr/lib/x86_64-linux-gnu/wine   # the root's: its loader, its Unix and Windows sides

# in_root SECONDS PATH GAME COMMAND...: COMMAND in the root, ended after SECONDS, with PATH, the
# root's own Wine prefix, and the game folder GAME (if any) bound in at its own path.
in_root() {
  local limit=$1 path=$2 game=$3
  shift 3
  local binds=()
  [ -z "$game" ] || binds=(--bind "$game" "$game")
  timeout -k 5 "$limit" "$tests/helpers/enterroot.sh" "$root" "${binds[@]}" \
    PATH="$path" WINEPREFIX=/wine-sid-prefix WINEDEBUG=-all -- "$@"
}
end_wine() { in_root 30 /usr/bin:/bin "" "$dlls/wineserver" -k >/dev/null 2>&1 || true; }
trap end_wine EXIT

# A window whose name matches, on this display alone (retried: it may not be there yet).
window() { xwait "${2:-30}" --name "$1" | head -n 1; }

# The prefix, made once before the roads: a first start would spend its 30 s on the set-up.
if [ ! -f "$root/wine-sid-prefix/system.reg" ]; then
  say "making the root's Wine prefix"
  in_root 300 /usr/bin:/bin "" wine wineboot -i >"$work.wineboot.log" 2>&1 \
    || { cat "$work.wineboot.log" >&2; fail "wineboot did not make the prefix"; }
  end_wine
fi

road() {
  local name=$1 path=$2 game="$work/$1/Zelk MP"
  rm -rf "${work:?}/$name"
  mkdir -p "$game/Orvalet"
  cp "$release" "$game/zelk-orvalet"
  cp "$root$dlls/i386-windows/clock.exe" "$game/Orvalet/DATA_2.zlk"
  cp "$root$dlls/i386-windows/clock.exe" "$game/Orvalet/DATA_1.zlk"
  cp "$root$dlls/i386-windows/winemine.exe" "$game/VEVEDA.exe"
  printf 'Win 2000/NT/XP\r\n' >"$game/winver.zlk"
  local found
  found=$(in_root 30 "$path" "" sh -c 'command -v wine')
  say "$name: wine on PATH is $found"

  in_root 150 "$path" "$game" "$game/zelk-orvalet" >"$work/$name.out" 2>&1 &
  local launcher=$!
  local prompt
  prompt=$(window '^Start Zelk MP with minimizer\? \(Win 2000/NT/XP vers\.\)$') \
    || { kill "$launcher" 2>/dev/null || true; cat "$work/$name.out" >&2; fail "$name: no prompt"; }
  xdotool mousemove --window "$prompt" 63 24 click 1
  # Its error box, should a start be refused, ends the road at once.
  while kill -0 "$launcher" 2>/dev/null; do
    if [ -n "$(xsearch --name '^Error$')" ]; then
      kill "$launcher" 2>/dev/null || true
      wait "$launcher" || true
      fail "$name: the launcher showed its error box: a start was refused"
    fi
    sleep 0.5
  done
  local status=0
  wait "$launcher" || status=$?
  [ "$status" -eq 0 ] || { cat "$work/$name.out" >&2; fail "$name: the launcher ended with status $status"; }
  # Both of Wine's own programs run, from the copies in the game folder.
  window '^Clock$' 10 >/dev/null || fail "$name: the minimizer (clock.exe) has no window"
  window '^WineMine$' 10 >/dev/null || fail "$name: the game (winemine.exe) has no window"
  local started=""
  for proc in /proc/[0-9]*; do
    case $(cat "$proc/comm" 2>/dev/null) in
      DATA_2.zlk | VEVEDA.exe)
        grep -qz '^WINEPREFIX=/wine-sid-prefix$' "$proc/environ" 2>/dev/null && started+=" $(cat "$proc/comm")" ;;
    esac
  done
  case $started in
    *DATA_2.zlk*VEVEDA.exe* | *VEVEDA.exe*DATA_2.zlk*) ;;
    *) fail "$name: not both programs run in the root's prefix:$started" ;;
  esac
  say "$name: the minimizer and the game started, the launcher ended with status 0"
  end_wine
  for _ in $(seq 40); do
    [ -z "$(xsearch --name '^(Clock|WineMine)$')" ] && break
    sleep 0.5
  done
}

road "through Debian's wrapper" /usr/bin:/bin
[ "$(in_root 30 "$dlls:/usr/bin:/bin" "" sh -c 'command -v wine')" = "$dlls/wine" ] \
  || fail "wine on PATH is not the 64-bit loader"
road "with the 64-bit loader as wine" "$dlls:/usr/bin:/bin"
