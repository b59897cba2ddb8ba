#!/usr/bin/env bash
# The real orvalet.exe under Wine on an X display of its own: "Yes" is clicked in a game folder
# with blanks and letters outside ASCII, where the 32-bit stand-in plays the minimizer and the
# game; the same folder reached through a second drive letter leaves one launcher. Checks the order, the minimized starts, the folders, that the game sees the minimizer,
# the launcher's end about 2 s after the game with status 0, and both programs still running;
# prints the figures. The game folder holds mods under the names of the DLLs orvalet.exe uses:
# none may run inside the launcher, and the game still gets the folder's own. Then, with the
# game missing: the error box with nothing started, and status 1 once it is dismissed. Last, a
# first run from the keyboard alone: each window has the keyboard as it appears, with no window
# manager and with openbox.
# Usage: wine_endtoend_test.sh ORVALET_EXE PESTANDIN_EXE PESTANDIN64_EXE MARKER32_DLL MARKER64_DLL
#                              OBJDUMP WORK_FOLDER
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
usage="usage: wine_endtoend_test.sh ORVALET_EXE PESTANDIN_EXE PESTANDIN64_EXE MARKER32_DLL MARKER64_DLL OBJDUMP WORK_FOLDER"
[ $# -eq 7 ] || { echo "$usage" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "needs a display: run it through tools/with-display.sh" >&2; exit 2; }
. "$tests/support/xsearch.sh"
orvalet=$1 standin=$2 standin64=$3 marker32=$4 marker64=$5 objdump=$6 work=$7
# The caller's Wine, else the one this host runs 64-bit Windows programs with (tests/helpers/hostbits.sh).
wine=${WINE:-${ORVALET_TEST_WINE:-wine}}
# Wine's own 64-bit system DLLs.
wine_dlls=${WINE_DLLS:-/usr/lib/x86_64-linux-gnu/wine/x86_64-windows}
[ -f "$wine_dlls/user32.dll" ] || { echo "no Wine system DLLs in $wine_dlls (set WINE_DLLS)" >&2; exit 2; }

# The game and its mod are 32-bit, as a player's are; where the kernel runs no 32-bit programs
# (tests/helpers/hostbits.sh) the 64-bit stand-in and marker play them: nothing tested here
# depends on the game's bits.
gameMarker=$marker32
if [ "${ORVALET_KERNEL_RUNS_32BIT:-yes}" = no ]; then
  echo "this kernel runs no 32-bit programs: the 64-bit stand-in plays the game and the minimizers"
  standin=$standin64 gameMarker=$marker64
fi

now() { date +%s%3N; }

# A prefix of its own, made on this display, so its wineserver can be ended with everything
# this test started and nothing of another test's.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
rm -rf "$work"
mkdir -p "$work"
windowManager=
endAll() {
  "$tests/../tools/wine-test.sh" end
  if [ -n "$windowManager" ]; then kill "$windowManager" 2>/dev/null || true; wait "$windowManager" 2>/dev/null || true; fi
}
trap endAll EXIT
"$tests/../tools/wine-test.sh" setup >/dev/null

game="$work/Zelk MP Spiele Äö 日本"
mkdir -p "$game/Orvalet"
cp "$orvalet" "$game/orvalet.exe"
cp "$standin" "$game/Orvalet/DATA_2.zlk"
cp "$standin" "$game/Orvalet/DATA_1.zlk"
cp "$standin" "$game/VEVEDA.exe"
printf 'Win 2000/NT/XP\r\n' >"$game/winver.zlk"

# Mods, as old games' folders hold them: a marker DLL, which notes every program that loads
# it, under the name of every DLL that orvalet.exe asks the loader for and that is not one of
# Windows' KnownDLLs (those always come from System32). The names are read from the exe, so a
# new import is covered by itself: its import table, and the names of its delay-loaded DLLs
# (GNU ld leaves the delay-import directory entry empty, so those are read as the DLL names the
# file holds). Native-first overrides make Wine search the program's folder first, as Windows
# does. The game loads ddraw.dll at run time and must get the folder's own.
# Left out, as differences of Wine's alone that no program can mend: the names that Wine's own
# system DLLs (those the exe's KnownDLLs pull in) import, read from their import tables, and
# the names Wine's user32.dll holds, which it loads by name itself while the process starts.
# Wine then loads the folder's copy before the program's first instruction: its user32.dll
# imports version.dll (Windows' does not) and loads uxtheme.dll as comctl32.dll starts.
fail() {
  echo "FAIL: $*" >&2
  local log
  for log in "$game/standins.log" "$game/markers.log"; do [ ! -f "$log" ] || cat "$log" >&2; done
  exit 1
}
lower() { tr '[:upper:]' '[:lower:]'; }
importsOf() { "$objdump" -p "$1" | sed -n 's/^\tDLL Name: //p' | lower; }
known=" advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll
  imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll
  psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll
  wldap32.dll ws2_32.dll ntdll.dll "
isKnown() { [[ $known == *[[:space:]]$1[[:space:]]* || $1 == api-ms-win-* ]]; }
asked=$( { importsOf "$orvalet"; strings -a "$orvalet" | grep -iE '^[a-z0-9_-]+\.dll$' | lower; } | sort -u)
[ -n "$asked" ] || fail "no DLL names read from $orvalet"
# Wine's own DLLs that the exe's KnownDLLs pull in, and what they pull in.
wineOwn=" " queue=""
for dll in $asked; do if isKnown "$dll"; then queue+=" $dll"; fi; done
while read -r dll queue <<<"$queue" && [ -n "$dll" ]; do
  if [[ $wineOwn != *" $dll "* ]]; then
    wineOwn+="$dll "
    if [ -f "$wine_dlls/$dll" ]; then queue+=" $(importsOf "$wine_dlls/$dll" | tr '\n' ' ')"; fi
  fi
done
wineOwn+="$(strings -a "$wine_dlls/user32.dll" | grep -iE '^[a-z0-9_-]+\.dll$' | lower | sort -u | tr '\n' ' ')"
mods=() leftOut=()
for dll in $asked; do
  if isKnown "$dll"; then continue; fi
  if [[ $wineOwn == *" $dll "* ]]; then leftOut+=("$dll"); else mods+=("$dll"); fi
done
[ ${#mods[@]} -gt 0 ] || fail "orvalet.exe asks for no DLL outside the KnownDLLs: nothing to test"
echo "mods in the game folder: ${mods[*]}; left out, as Wine's own DLLs load them: ${leftOut[*]:-none}"
for dll in "${mods[@]}"; do cp "$marker64" "$game/$dll"; done
cp "$gameMarker" "$game/ddraw.dll"
overrides="$(printf '%s\n' "${mods[@]}" ddraw.dll | sed 's/\.dll$//' | paste -sd,)=n,b"
tab=$'\t'
# A marker does note a 64-bit program that loads it: the 64-bit stand-in beside it, loading it.
mkdir "$work/marker"
cp "$marker64" "$work/marker/${mods[0]}"
cp "$standin64" "$work/marker/check.exe"
STANDIN_LINGER_MS=0 STANDIN_LOAD=${mods[0]} WINEDLLOVERRIDES=$overrides timeout -k 5 30 "$wine" "$work/marker/check.exe" \
  </dev/null >/dev/null 2>&1 || true
grep -qx "check.exe$tab${mods[0]}" "$work/marker/markers.log" 2>/dev/null \
  || fail "the 64-bit marker did not note a 64-bit program loading it"

# The first window whose title matches, waited for up to 30 s.
windowNamed() { xwait 30 --name "$1" | head -n 1; }
# Clicks "Yes" in the prompt and prints when. The client area is 309 x 52; Wine draws the frame
# around it itself when no window manager runs.
clickYes() {
  local X Y WIDTH HEIGHT SCREEN WINDOW border
  # Let the window finish its first paint, so the click reaches a button.
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$1")"
  border=$(( (WIDTH - 309) / 2 ))
  now
  xdotool mousemove $((X + border + 15 + 48)) $((Y + HEIGHT - border - 52 + 15 + 9)) click 1
}

# Long enough to outlive the launcher, short enough not to hold the test up.
export STANDIN_LINGER_MS=8000 STANDIN_LOAD=ddraw.dll WINEDLLOVERRIDES=$overrides
# A second drive letter for the folder above the game's, as `subst` makes one; the launcher is
# started through Z: first, so that Wine does not name its folder through Y: as well.
ln -s "$work" "$WINEPREFIX/dosdevices/y:"
started=$(now)
(cd "$work" && exec timeout -k 5 60 "$wine" "Z:${game//\//\\}\\orvalet.exe" </dev/null >"$work/orvalet.out" 2>&1) &
launcher=$!

window=$(windowNamed '^Start Zelk MP with minimizer\? \(Win 2000/NT/XP vers\.\)$') \
  || fail "the prompt did not appear within 30 s"
shown=$(now)

# The same folder through a second drive letter is the same folder: the second launcher brings
# the first forward and ends, with nothing started.
second=0
timeout -k 5 30 "$wine" "Y:\\${game##*/}\\orvalet.exe" </dev/null >"$work/orvalet-second.out" 2>&1 || second=$?
[ "$second" -eq 0 ] || fail "the launcher started through Y: ended with status $second"
prompts=$(xsearch --name '^Start Zelk MP with minimizer') || fail "no clean search of the windows"
[ "$(printf '%s\n' "$prompts" | grep -c .)" -eq 1 ] || fail "the launcher started through Y: showed a prompt of its own"
[ ! -e "$game/standins.log" ] || fail "the launcher started through Y: started something"

clicked=$(clickYes "$window")

status=0
wait "$launcher" || status=$?
gone=$(now)
[ "$status" -eq 0 ] || fail "the launcher ended with status $status"

# Both programs still run once the launcher is gone.
for program in DATA_2.zlk VEVEDA.exe; do
  pgrep -f -- "$program" >/dev/null || fail "$program no longer runs once the launcher is gone"
done

[ -f "$game/standins.log" ] || fail "nothing was started"
mapfile -t lines <"$game/standins.log"
[ ${#lines[@]} -eq 2 ] || fail "expected two starts, got ${#lines[@]}"
field() { printf '%s\n' "$1" | tr '\t' '\n' | sed -n "s/^$2=//p"; }
name() { printf '%s\n' "$1" | cut -f1; }
minimizer=${lines[0]} theGame=${lines[1]}
[ "$(name "$minimizer")" = DATA_2.zlk ] || fail "the minimizer did not start first"
[ "$(name "$theGame")" = VEVEDA.exe ] || fail "the game did not start second"
for line in "$minimizer" "$theGame"; do
  [ "$(field "$line" argc)" = 1 ] || fail "$(name "$line") got arguments"
  # SW_SHOWMINIMIZED, asked for through STARTF_USESHOWWINDOW
  [ "$(field "$line" show)" = 2 ] && [ "$(field "$line" useshowwindow)" = 1 ] \
    || fail "$(name "$line") was not started minimized"
done
[ "$(field "$minimizer" cwd)" = "$game/Orvalet" ] || fail "the minimizer ran in $(field "$minimizer" cwd)"
[ "$(field "$theGame" cwd)" = "$game" ] || fail "the game ran in $(field "$theGame" cwd)"
field "$theGame" sees | tr ',' '\n' | grep -qx DATA_2.zlk || fail "the game did not see the minimizer's window"
inLauncher=$(grep -i "^orvalet\\.exe$tab" "$game/markers.log" 2>/dev/null | cut -f2 | sort -u | paste -sd' ' || true)
[ -z "$inLauncher" ] || fail "the game folder's $inLauncher ran inside orvalet.exe"
[ "$(field "$theGame" loaded)" = "$game/ddraw.dll" ] || fail "the game loaded $(field "$theGame" loaded), not the folder's ddraw.dll"
grep -qx "VEVEDA.exe${tab}ddraw.dll" "$game/markers.log" || fail "the folder's ddraw.dll did not run in the game"

m=$(field "$minimizer" stamp) g=$(field "$theGame" stamp)
echo "launcher start -> prompt shown: $((shown - started)) ms"
echo "Yes -> minimizer running: $((m - clicked)) ms"
echo "minimizer -> game: $((g - m)) ms"
echo "game -> launcher gone: $((gone - g)) ms"
# Both delays count from a finished start, so a program's own start-up time moves them a
# little either way, and more on a loaded machine; a whole further interval (the fault this
# guards against) does not pass.
[ $((g - m)) -ge 1800 ] && [ $((g - m)) -lt 4000 ] || fail "the game came $((g - m)) ms after the minimizer"
[ $((gone - g)) -ge 1000 ] && [ $((gone - g)) -lt 4000 ] || fail "the launcher ended $((gone - g)) ms after the game"

# The game missing: the error box before anything starts (no minimizer left running alone),
# and the launcher ends with status 1 once it is dismissed.
unset STANDIN_LOAD WINEDLLOVERRIDES
lost="$work/Zelk MP ohne Spiel"
mkdir -p "$lost/Orvalet"
cp "$orvalet" "$lost/orvalet.exe"
cp "$standin" "$lost/Orvalet/DATA_1.zlk"
printf 'Win 95/98/Me\r\n' >"$lost/winver.zlk"
(cd "$work" && exec timeout -k 5 60 "$wine" "$lost/orvalet.exe" </dev/null >"$work/orvalet-lost.out" 2>&1) &
launcher=$!
window=$(windowNamed '^Start Zelk MP with minimizer\? \(Win 95/98/Me vers\.\)$') \
  || fail "the prompt did not appear within 30 s (game missing)"
# A second start there while the help dialog is open, and again once its box is: every window
# comes forward as it stood, and the keyboard goes to the topmost one.
X= Y= WIDTH= HEIGHT=
clickIn() { # WINDOW X Y in the client area of the prompt (309 x 52), framed by Wine itself
  local SCREEN WINDOW border
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$1")"
  border=$(( (WIDTH - 309) / 2 ))
  xdotool mousemove $((X + border + $2)) $((Y + HEIGHT - border - 52 + $3)) click 1
}
startAgain() {
  local status=0
  timeout -k 5 30 "$wine" "$lost/orvalet.exe" </dev/null >>"$work/orvalet-again.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "the launcher started again ended with status $status"
}
# Whether windows $1, $2, ... are the visible ones in that order from the top, the first at
# the top of all and with the keyboard.
inFront() {
  local order visible focus
  order=$(xstack) || fail "no clean listing of the windows"
  visible=$(xsearch --onlyvisible --name '') || fail "no clean search of the windows"
  order=$(grep -xF -f <(printf '%s\n' $visible) <<<"$order")
  focus=$(xdotool getwindowfocus)
  stood="keyboard: $focus; from the top: $(grep -xF -f <(printf '%s\n' "$@") <<<"$order" | paste -sd' ') (of $*)"
  [ "$focus" = "$1" ] && [ "$(grep -xF -f <(printf '%s\n' "$@") <<<"$order" | paste -sd' ')" = "$*" ] \
    && [ "$(head -n 1 <<<"$order")" = "$1" ]
}
# The running launcher's process moves its windows once it takes the requests: within 10 s.
inFrontSoon() {
  for _ in $(seq 50); do
    if inFront "$@"; then return 0; fi
    sleep 0.2
  done
  return 1
}
xdotool mousemove 0 0
clickIn "$window" 303 6 # ?
help=$(windowNamed '^About Zelk Orvalet$') || fail "the help dialog did not open"
sleep 0.5
startAgain
inFrontSoon "$help" "$window" || fail "started again with the help dialog open: not the help dialog above the prompt, with the keyboard ($stood)"
xdotool key Escape
confirmed=$(windowNamed '^Orvalet V0\.2\.0$') || fail "no box when the help dialog closed"
sleep 0.5
startAgain
inFrontSoon "$confirmed" "$window" || fail "started again with a box open: not the box on top, with the keyboard ($stood)"
xdotool key Return
for _ in $(seq 100); do [ -z "$(xsearch --onlyvisible --name '^About Zelk Orvalet$')" ] && break; sleep 0.1; done
clickYes "$window" >/dev/null
box=$(windowNamed '^Error$') || fail "no error box for the missing game"
kill -0 "$launcher" 2>/dev/null || fail "the launcher ended before the box was dismissed"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) key Return
status=0
wait "$launcher" || status=$?
[ "$status" -eq 1 ] || fail "with the game missing the launcher ended with status $status"
[ ! -e "$lost/standins.log" ] || fail "with the game missing, started: $(cat "$lost/standins.log")"

# A first run from the keyboard alone, the pointer on no window: each window and box has the
# keyboard as it appears, with no window manager to give it. In a Wine session of its own, as
# a player's first start is: the windows of the session's earlier programs change whom Wine
# hands the keyboard to.
"$tests/../tools/wine-test.sh" end >/dev/null
fresh="$work/Zelk MP frisch"
startFresh() { # OUTPUT: the launcher in a new game folder with no choice stored yet
  rm -rf "$fresh"
  mkdir -p "$fresh/Orvalet"
  cp "$orvalet" "$fresh/orvalet.exe"
  cp "$standin" "$fresh/Orvalet/DATA_2.zlk"
  xdotool mousemove 0 0
  (cd "$work" && exec timeout -k 5 60 "$wine" "$fresh/orvalet.exe" </dev/null >"$work/$1" 2>&1) &
  launcher=$!
}
startFresh orvalet-fresh.out
# The window named so has the keyboard within 5 s; then the keys go to whatever has it.
withKeyboard() {
  local window
  window=$(windowNamed "$1") || fail "no window \"$1\" on the first run ($road)"
  for _ in $(seq 50); do [ "$(xdotool getwindowfocus)" = "$window" ] && break; sleep 0.1; done
  [ "$(xdotool getwindowfocus)" = "$window" ] || fail "\"$1\" has not got the keyboard on the first run ($road)"
  shift
  for key in "$@"; do xdotool key "$key"; sleep 0.1; done
}
firstRunFromTheKeyboard() {
  road=$1
  withKeyboard '^Orvalet V0\.2\.0$' Return # the welcome
  withKeyboard '^Please select your version of windows$' Right Tab space # 2000/NT/XP, Confirm
  withKeyboard '^Orvalet V0\.2\.0$' Return # saved
  withKeyboard '^Start Zelk MP with minimizer\? \(Win 2000/NT/XP vers\.\)$' F1
  withKeyboard '^About Zelk Orvalet$' Escape
  withKeyboard '^Orvalet V0\.2\.0$' Return # saved, from the help dialog
  if [ "$road" = openbox ]; then
    # Back to the prompt, no new window: openbox hands the keyboard to the help dialog as it
    # goes, and Wine cannot ask it for the prompt instead. "No" by the pointer.
    local prompt
    prompt=$(windowNamed '^Start Zelk MP with minimizer\? \(Win 2000/NT/XP vers\.\)$') \
      || fail "no prompt after the help dialog ($road)"
    clickIn "$prompt" $((159 + 48)) $((15 + 9))
  else
    withKeyboard '^Start Zelk MP with minimizer\? \(Win 2000/NT/XP vers\.\)$' Tab space # No
  fi
  status=0
  wait "$launcher" || status=$?
  [ "$status" -eq 0 ] || fail "the first run from the keyboard ended with status $status ($1)"
  [ "$(od -An -c "$fresh/winver.zlk")" = "$(printf 'Win 2000/NT/XP\r\n' | od -An -c)" ] \
    || fail "the first run from the keyboard stored: $(od -c "$fresh/winver.zlk" 2>&1) ($1)"
  [ ! -e "$fresh/standins.log" ] || fail "No on the prompt started: $(cat "$fresh/standins.log") ($1)"
}
firstRunFromTheKeyboard "no window manager"

# The same with openbox, which manages Wine's windows as on a player's desktop: it gives a new
# window the keyboard only by its own rules, and Wine asks it for nothing when the launcher
# activates one.
"$tests/../tools/wine-test.sh" end >/dev/null
timeout -k 5 60 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d Y /f >"$work/managed.log" 2>&1 \
  || fail "could not let the window manager manage Wine's windows: $(cat "$work/managed.log")"
"$tests/../tools/wine-test.sh" end >/dev/null
xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null || true
openbox --sm-disable >"$work/openbox.log" 2>&1 &
windowManager=$!
for _ in $(seq 75); do xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' && break; sleep 0.2; done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not take over the display"
startFresh orvalet-managed.out
firstRunFromTheKeyboard "openbox"
echo "PASS"
