#!/usr/bin/env bash
# The real orvalet.exe under Wine on an X display of its own: "Yes" is clicked in a game folder
# with blanks and letters outside ASCII, where the 32-bit stand-in plays the minimizer and the
# game; the same folder reached through a second drive letter leaves one launcher. Checks the order, the minimized starts, the folders, that the game sees the minimizer,
# the launcher's end about 2 s after the game with status 0, and both programs still running;
# prints the figures. Then, with the game missing: the error box with nothing started, and
# status 1 once it is dismissed. Usage: wine_endtoend_test.sh ORVALET_EXE PESTANDIN_EXE WORK_FOLDER
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: wine_endtoend_test.sh ORVALET_EXE PESTANDIN_EXE WORK_FOLDER" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "needs a display: run it through tools/with-display.sh" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
orvalet=$1 standin=$2 work=$3
wine=${WINE:-wine}

now() { date +%s%3N; }

# A prefix of its own, made on this display, so its wineserver can be ended with everything
# this test started and nothing of another test's.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
rm -rf "$work"
mkdir -p "$work"
trap '"$here/../tools/wine-test.sh" end' EXIT
"$here/../tools/wine-test.sh" setup >/dev/null

game="$work/Zelk MP Spiele Äö 日本"
mkdir -p "$game/Orvalet"
cp "$orvalet" "$game/orvalet.exe"
cp "$standin" "$game/Orvalet/DATA_2.zlk"
cp "$standin" "$game/Orvalet/DATA_1.zlk"
cp "$standin" "$game/VEVEDA.exe"
printf 'Win 2000/NT/XP\r\n' >"$game/winver.zlk"

# The first window whose title matches, waited for up to 30 s.
windowNamed() {
  local found
  for _ in $(seq 300); do
    found=$(xdotool search --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}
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
fail() { echo "FAIL: $*" >&2; [ -f "$game/standins.log" ] && cat "$game/standins.log" >&2; exit 1; }

# Long enough to outlive the launcher, short enough not to hold the test up.
export STANDIN_LINGER_MS=8000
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
[ "$(xdotool search --name '^Start Zelk MP with minimizer' | wc -l)" -eq 1 ] \
  || fail "the launcher started through Y: showed a prompt of its own"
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
lost="$work/Zelk MP ohne Spiel"
mkdir -p "$lost/Orvalet"
cp "$orvalet" "$lost/orvalet.exe"
cp "$standin" "$lost/Orvalet/DATA_1.zlk"
printf 'Win 95/98/Me\r\n' >"$lost/winver.zlk"
(cd "$work" && exec timeout -k 5 60 "$wine" "$lost/orvalet.exe" </dev/null >"$work/orvalet-lost.out" 2>&1) &
launcher=$!
window=$(windowNamed '^Start Zelk MP with minimizer\? \(Win 95/98/Me vers\.\)$') \
  || fail "the prompt did not appear within 30 s (game missing)"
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
echo "PASS"
