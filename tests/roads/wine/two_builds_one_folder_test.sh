#!/usr/bin/env bash
# The Linux launcher and the Windows one under Wine in one game folder, on an X display of its
# own: whichever starts second finds the folder held, says so in a box titled "Zelk Orvalet"
# (neither can bring the other's windows forward) and ends with status 0 once it is dismissed,
# having shown no prompt and started nothing. Both orders, with orvalet.exe writable as unzipped.
# Usage: two_builds_one_folder_test.sh ZELK_ORVALET ORVALET_EXE STANDIN WORK_FOLDER
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
[ $# -eq 4 ] || { echo "usage: two_builds_one_folder_test.sh ZELK_ORVALET ORVALET_EXE STANDIN WORK_FOLDER" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "needs a display: run it through tools/with-display.sh" >&2; exit 2; }
. "$tests/support/xsearch.sh"
linux=$1 windows=$2 standin=$3 work=$4
# The caller's Wine, else the one this host runs 64-bit Windows programs with (tests/helpers/hostbits.sh).
wine=${WINE:-${ORVALET_TEST_WINE:-wine}}

# A prefix of its own, made on this display, so its wineserver can be ended with everything
# this test started and nothing of another test's.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
rm -rf "$work"
mkdir -p "$work"
pids=()
endAll() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  "$tests/../tools/wine-test.sh" end
}
trap endAll EXIT
"$tests/../tools/wine-test.sh" setup >/dev/null

game="$work/Zelk MP"
mkdir -p "$game/Orvalet"
cp "$linux" "$game/zelk-orvalet"
cp "$windows" "$game/orvalet.exe"
for name in VEVEDA.exe Orvalet/DATA_1.zlk Orvalet/DATA_2.zlk; do cp "$standin" "$game/$name"; done
printf 'Win 2000/NT/XP\r\n' >"$game/winver.zlk"

fail() { echo "FAIL: $*" >&2; exit 1; }
prompt='^Start Zelk MP with minimizer\? \(Win 2000/NT/XP vers\.\)$'
promptCount() { xsearch --onlyvisible --name "$prompt" | grep -c . || true; }

startLinux() { "$game/zelk-orvalet" </dev/null >"$work/$1.out" 2>&1; }
startWindows() { (cd "$game" && exec timeout -k 5 60 "$wine" "Z:${game//\//\\}\\orvalet.exe" </dev/null >"$work/$1.out" 2>&1); }

# Clicks "No" in the prompt. The client area is 309 x 52; Wine draws the frame around it itself
# when no window manager runs.
clickNo() {
  local X Y WIDTH HEIGHT SCREEN WINDOW border
  eval "$(xdotool getwindowgeometry --shell "$1")"
  border=$(( (WIDTH - 309) / 2 ))
  xdotool mousemove $((X + border + 159 + 48)) $((Y + HEIGHT - border - 52 + 15 + 9)) click 1
}

# FIRST SECOND: the build started first, then the other.
oneRoad() {
  local first=$1 second=$2 held status=0 box
  "start$first" first &
  held=$!
  pids+=("$held")
  xwait 60 --onlyvisible --name "$prompt" >/dev/null || fail "$first: the prompt did not appear"
  "start$second" second &
  local late=$!
  pids+=("$late")
  box=$(xwait 30 --onlyvisible --name '^Zelk Orvalet$' | head -n 1) \
    || fail "$second started beside $first: no box said the launcher already runs"
  [ "$(promptCount)" -eq 1 ] || fail "$second started beside $first showed a prompt of its own"
  sleep 0.5 # the box's first paint
  xdotool windowfocus --sync "$box" key Return
  wait "$late" || status=$?
  [ "$status" -eq 0 ] || fail "$second started beside $first ended with status $status"
  [ ! -e "$game/standins.log" ] || fail "$second started beside $first started something"
  # The first still runs, its prompt up: "No" ends it.
  kill -0 "$held" 2>/dev/null || fail "$first ended when $second started"
  clickNo "$(xsearch --onlyvisible --name "$prompt" | head -n 1)"
  status=0
  wait "$held" || status=$?
  [ "$status" -eq 0 ] || fail "$first ended with status $status"
  echo "ok: $second started beside $first said so and ended"
}

oneRoad Windows Linux
oneRoad Linux Windows
