#!/usr/bin/env bash
# The real orvalet.exe under Wine in a prefix as Wine makes it, where Wine's windows are
# managed (the other Wine tests turn that off), on an X display with no window manager: a
# first run from the keyboard alone, the pointer on no window, where each window has the
# keyboard as it appears. Then with another program's window holding the keyboard: it keeps it.
# Last, on an X server that lets in only clients with its cookie, as a player's desktop does.
# Usage: wine_default_prefix_keyboard_test.sh ORVALET_EXE PESTANDIN_EXE WORK_FOLDER
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
[ $# -eq 3 ] || { echo "usage: wine_default_prefix_keyboard_test.sh ORVALET_EXE PESTANDIN_EXE WORK_FOLDER" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "needs a display: run it through tools/with-display.sh" >&2; exit 2; }
. "$tests/support/xsearch.sh"
orvalet=$1 standin=$2 work=$3
wine=${WINE:-${ORVALET_TEST_WINE:-wine}}
# The game's bits do not matter here: the 64-bit stand-in plays the minimizer where the kernel
# runs no 32-bit programs.
if [ "${ORVALET_KERNEL_RUNS_32BIT:-yes}" = no ]; then standin=${standin%.exe}64.exe; fi

export WINEPREFIX="$work/prefix" WINEDEBUG=-all
rm -rf "$work"
mkdir -p "$work"
other= xvfb=
endAll() {
  "$tests/../tools/wine-test.sh" end
  local program
  for program in $other $xvfb; do kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; done
}
trap endAll EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$tests/../tools/wine-test.sh" setup >/dev/null
# The test prefix less the one setting that makes Wine's windows unmanaged.
timeout -k 5 60 "$wine" reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >"$work/reg.log" 2>&1 \
  || fail "could not leave Wine's windows managed: $(cat "$work/reg.log")"
if timeout -k 5 60 "$wine" reg query 'HKCU\Software\Wine\X11 Driver' /v Managed >"$work/reg.log" 2>&1; then
  fail "the prefix still sets Managed: $(cat "$work/reg.log")"
fi
"$tests/../tools/wine-test.sh" end >/dev/null
! xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "a window manager runs on this display"

game="$work/Zelk MP"
start() { # OUTPUT: the launcher in the game folder with no choice stored yet, the pointer on no window
  rm -rf "$game"
  mkdir -p "$game/Orvalet"
  cp "$orvalet" "$game/orvalet.exe"
  cp "$standin" "$game/Orvalet/DATA_2.zlk"
  xdotool mousemove 0 0
  (cd "$work" && exec timeout -k 5 90 "$wine" "$game/orvalet.exe" </dev/null >"$work/$1" 2>&1) &
  launcher=$!
}
windowNamed() { xwait 30 --name "$1" | head -n 1; }
# The X focus as the server holds it: 1 is PointerRoot, the keyboard with whatever is under the pointer.
focusNow() { xdotool getwindowfocus -f 2>/dev/null; }
# The window named so has the keyboard within 5 s; then the keys go to whatever has it.
# Wine waits up to 2 s for a window manager to confirm each managed window it takes down.
withKeyboard() {
  local window
  window=$(windowNamed "$1") || fail "no window \"$1\""
  for _ in $(seq 50); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break; sleep 0.1; done
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] \
    || fail "\"$1\" has not got the keyboard (the X focus: $(focusNow))"
  shift
  for key in "$@"; do xdotool key "$key"; sleep 0.1; done
}

start orvalet.out
withKeyboard '^Orvalet V0\.2\.0$' Return # the welcome
withKeyboard '^Please select your version of windows$' Right Tab space # 2000/NT/XP, Confirm
withKeyboard '^Orvalet V0\.2\.0$' Return # saved
withKeyboard '^Start Zelk MP with minimizer\? \(Win 2000/NT/XP vers\.\)$' F1
withKeyboard '^About Zelk Orvalet$' Escape
withKeyboard '^Orvalet V0\.2\.0$' Return # saved, from the help dialog
withKeyboard '^Start Zelk MP with minimizer\? \(Win 2000/NT/XP vers\.\)$' Tab space # No
status=0
wait "$launcher" || status=$?
[ "$status" -eq 0 ] || fail "the first run from the keyboard ended with status $status"
[ "$(od -An -c "$game/winver.zlk")" = "$(printf 'Win 2000/NT/XP\r\n' | od -An -c)" ] \
  || fail "the first run from the keyboard stored: $(od -c "$game/winver.zlk" 2>&1)"
[ ! -e "$game/standins.log" ] || fail "No on the prompt started: $(cat "$game/standins.log")"

# Another program's window has the keyboard: the launcher's welcome shows without taking it.
xmessage -name other -title 'Another program' 'Another program' &
other=$!
window=$(windowNamed '^Another program$') || fail "the other program's window did not appear"
xdotool windowfocus --sync "$window"
start orvalet-other.out
windowNamed '^Orvalet V0\.2\.0$' >/dev/null || fail "no welcome with another program's window in front"
sleep 1.5
focus=$(focusNow)
[ "$focus" = "$window" ] || fail "the welcome took the keyboard from another program's window (the X focus: $focus)"
kill "$launcher" "$other" 2>/dev/null || true
wait "$launcher" "$other" 2>/dev/null || true
other=
"$tests/../tools/wine-test.sh" end >/dev/null

# The cookie named by XAUTHORITY, then found in the home's .Xauthority.
cookie=$(mcookie)
: >"$work/server.auth"
xauth -q -f "$work/server.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
mkfifo "$work/ready"
Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$work/server.auth" -screen 0 1024x768x24 \
  3>"$work/ready" 2>"$work/xvfb.log" &
xvfb=$!
read -r -t 30 number <"$work/ready" && [ -n "$number" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$number
mkdir -p "$work/home"
: >"$work/home/.Xauthority"
xauth -q -f "$work/home/.Xauthority" add "$DISPLAY" . "$cookie"
! XAUTHORITY=/dev/null xdotool getmouselocation >/dev/null 2>&1 || fail "the X server lets in a client with no cookie"
for road in XAUTHORITY .Xauthority; do
  if [ "$road" = XAUTHORITY ]; then
    export XAUTHORITY="$work/home/.Xauthority"
  else
    unset XAUTHORITY
    export HOME="$work/home"
  fi
  start "orvalet-$road.out"
  withKeyboard '^Orvalet V0\.2\.0$' Return # the welcome
  withKeyboard '^Please select your version of windows$'
  kill "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  "$tests/../tools/wine-test.sh" end >/dev/null
done
echo "PASS"
