#!/usr/bin/env bash
# A standard user under Windows with the game installed by an administrator: tst_virtualstore
# runs under Wine as an ordinary user (65534), in a prefix of that user's own, with the game
# folders under its "Program Files (x86)" owned by root, and a drive D: of that user's own.
# Afterwards the game folders must be as they were. Then the deployed orvalet.exe, on the
# display, as that user in a third such folder: the first run saves to the VirtualStore, the
# next start comes to the prompt with that choice, the folder stays as it was. Exit 77 (skipped) where it cannot drop to another user.
# Usage: windows_virtualstore_test.sh TST_VIRTUALSTORE_EXE ORVALET_EXE PESTANDIN_EXE WORK_FOLDER
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
usage="usage: windows_virtualstore_test.sh TST_VIRTUALSTORE_EXE ORVALET_EXE PESTANDIN_EXE WORK_FOLDER"
[ $# -eq 4 ] || { echo "$usage" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "needs a display: run it through tools/with-display.sh" >&2; exit 2; }
program=$1 orvalet=$2 standin=$3 work=$4
[ "$(id -u)" -eq 0 ] || { echo "needs root, to own the game folders and drop to an ordinary user"; exit 77; }
# The caller's Wine, else the one this host runs 64-bit Windows programs with (tests/helpers/hostbits.sh).
wine=${WINE:-${ORVALET_TEST_WINE:-wine}}
wineserver=${WINESERVER:-wineserver}
. "$tests/support/xsearch.sh"

rm -rf "$work"
mkdir -p "$work/prefix" "$work/home"
chmod 755 "$work"
chown 65534:65534 "$work/prefix" "$work/home"
cp "$program" "$work/tst_virtualstore.exe"
chmod 755 "$work/tst_virtualstore.exe"

# Every Wine call as that user, with a hard limit.
asPlayer() {
  local limit=$1
  shift
  timeout -k 5 "$limit" setpriv --reuid=65534 --regid=65534 --clear-groups \
    env HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all "$@"
}
trap 'asPlayer 30 "$wineserver" -k >/dev/null 2>&1 || true' EXIT

asPlayer 120 "$wine" wineboot.exe --init >"$work/wineboot.log" 2>&1 || { echo "wineboot failed:" >&2; cat "$work/wineboot.log" >&2; exit 1; }
programFiles="$work/prefix/drive_c/Program Files (x86)"
[ -d "$programFiles" ] || { echo "the prefix has no Program Files (x86)" >&2; exit 1; }
mkdir "$programFiles/Zelk MP" "$programFiles/Zelk MP old"
# Drive D:, which the player may write, with an install by the same path but for the drive.
mkdir -p "$work/drive_d/Program Files (x86)/Zelk MP"
chown -R 65534:65534 "$work/drive_d"
ln -sfn "$work/drive_d" "$work/prefix/dosdevices/d:"
printf 'Win 2000/NT/XP\r\n' >"$programFiles/Zelk MP old/winver.zlk"
chmod 755 "$programFiles/Zelk MP" "$programFiles/Zelk MP old"
chmod 644 "$programFiles/Zelk MP old/winver.zlk"
before=$(cd "$programFiles" && ls -laR --time-style=+ "Zelk MP" "Zelk MP old" && cat "Zelk MP old/winver.zlk" | od -c)

# Where that user may write.
results="$work/home/results.txt"
status=0
asPlayer 110 "$wine" "$work/tst_virtualstore.exe" -o "Z:${results//\//\\},txt" </dev/null >"$work/output.txt" 2>&1 \
  || status=$?
[ -s "$results" ] && cat "$results"
[ -s "$results" ] || { echo "tst_virtualstore wrote no results (status $status):" >&2; cat "$work/output.txt" >&2; exit 1; }

after=$(cd "$programFiles" && ls -laR --time-style=+ "Zelk MP" "Zelk MP old" && cat "Zelk MP old/winver.zlk" | od -c)
[ "$before" = "$after" ] || { echo "FAIL: the game folders changed:" >&2; diff <(echo "$before") <(echo "$after") >&2; exit 1; }
[ "$status" -eq 0 ] || exit "$status"

fail() { echo "FAIL: $*" >&2; exit 1; }
# The first window whose title matches, waited for up to 30 s.
windowNamed() { xwait 30 --onlyvisible --name "$1" | head -n 1; }
# Keys to a window: with no window manager the keyboard follows the pointer.
keysTo() {
  local X Y WIDTH HEIGHT SCREEN WINDOW window=$1
  shift
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  for key in "$@"; do xdotool key "$key"; sleep 0.1; done
}
# Clicks at X, Y in a window's client area of WIDTH x HEIGHT; with no window manager, Wine draws
# the frame around it itself.
clickIn() {
  local X Y WIDTH HEIGHT SCREEN WINDOW border
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$1")"
  border=$(( (WIDTH - $2) / 2 ))
  xdotool mousemove $((X + border + $4)) $((Y + HEIGHT - border - $3 + $5)) click 1
}
launcher=
startLauncher() {
  (cd "$work/home" && exec setpriv --reuid=65534 --regid=65534 --clear-groups \
     env HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all \
     timeout -k 5 60 "$wine" "$game/orvalet.exe" </dev/null >>"$work/orvalet.out" 2>&1) &
  launcher=$!
}
# "No" on the prompt (309 x 52); the launcher then ends with status 0.
answerNo() {
  clickIn "$1" 309 52 $((159 + 48)) $((15 + 9))
  local ended=0
  wait "$launcher" || ended=$?
  [ "$ended" -eq 0 ] || fail "the launcher ended with status $ended"
}

asPlayer 60 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$work/wineboot.log" 2>&1 \
  || fail "could not set up the prefix"
game="$programFiles/Zelk MP road"
mkdir -p "$game/Orvalet"
cp "$orvalet" "$game/orvalet.exe"
for name in VEVEDA.exe Orvalet/DATA_1.zlk Orvalet/DATA_2.zlk; do cp "$standin" "$game/$name"; done
chmod -R a+rX,go-w "$game"
gameBefore=$(cd "$game" && ls -laR --time-style=+ .)
copy="$work/prefix/drive_c/users/nobody/AppData/Local/VirtualStore/Program Files (x86)/Zelk MP road/winver.zlk"

startLauncher
welcome=$(windowNamed '^Orvalet V0\.2\.0$') || fail "no welcome"
keysTo "$welcome" Return
selection=$(windowNamed '^Please select your version of windows$') || fail "no version selection"
clickIn "$selection" 280 51 $((135 + 10)) $((6 + 6)) # Windows 2000/NT/XP
clickIn "$selection" 280 51 $((18 + 47)) $((30 + 8)) # Confirm
saved=$(windowNamed '^Orvalet V0\.2\.0$') || fail "Confirm did not save"
[ "$(od -An -c "$copy" 2>/dev/null)" = "$(printf 'Win 2000/NT/XP\r\n' | od -An -c)" ] \
  || fail "the VirtualStore does not hold the choice: $(od -c "$copy" 2>&1)"
keysTo "$saved" Return
prompt=$(windowNamed '^Start Zelk MP with minimizer\? \(Win 2000/NT/XP vers\.\)$') || fail "no prompt after the first run"
answerNo "$prompt"

startLauncher
prompt=$(windowNamed '^Start Zelk MP with minimizer\? \(Win 2000/NT/XP vers\.\)$') \
  || fail "the next start did not come to the prompt with the stored choice"
answerNo "$prompt"
[ "$(cd "$game" && ls -laR --time-style=+ .)" = "$gameBefore" ] || fail "the launcher changed the game folder"
echo "PASS: orvalet.exe saved to the VirtualStore and read it back"
