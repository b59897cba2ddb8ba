#!/usr/bin/env bash
# The README's first command as a newcomer runs it: the tree copied as a fresh clone has it (what
# git tracks or would add, none of build/), then its own tools/demo.sh, with no option of the
# tests', on this display. The demo's first window must come, and its first run go through from
# the keyboard to "Yes", which starts the minimizer, then the game, and ends the launcher.
# Usage, on a display of its own (tools/with-display.sh): demo_test.sh SOURCE_DIR
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
[ $# -eq 1 ] || { echo "usage: demo_test.sh SOURCE_DIR" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
. "$tests/support/xsearch.sh"
[ -n "${DISPLAY:-}" ] || { echo "demo_test: run under tools/with-display.sh" >&2; exit 2; }
scratch=$(mktemp -d)
tree="$scratch/zelk orvalet" # a folder name with a blank, as a newcomer's may be
demo=
cleanup() {
  if [ -n "$demo" ]; then kill -- "-$demo" 2>/dev/null || true; wait "$demo" 2>/dev/null || true; fi
  # The stand-ins the launch started, which outlive the launcher as the game does.
  pkill -f "^$tree/build/demo-game/" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ ! -f "$scratch/demo.log" ] || tail -n 30 "$scratch/demo.log" >&2
  exit 1
}

mkdir "$tree"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard \
  | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done \
  | tar --null -T - -cf -) | tar -xf - -C "$tree"
[ -x "$tree/tools/demo.sh" ] || fail "no tools/demo.sh in the copied tree"

# Its own process group, so that the whole demo goes with the test.
export STANDIN_LINGER_MS=3000
setsid "$tree/tools/demo.sh" >"$scratch/demo.log" 2>&1 </dev/null &
demo=$!

# The build comes first: the window is waited for once the demo says it starts the launcher.
for _ in $(seq 1800); do
  grep -q '^Starting the launcher' "$scratch/demo.log" && break
  kill -0 "$demo" 2>/dev/null || { wait "$demo" && status=0 || status=$?; fail "tools/demo.sh ended with status $status before it started the launcher"; }
  sleep 0.5
done
grep -q '^Starting the launcher' "$scratch/demo.log" || fail "tools/demo.sh did not start the launcher within 15 minutes"
game="$tree/build/demo-game"

# window TITLE: the first window of that title, waited for.
window() { xwait 30 --name "$1" | head -n 1; }
# keys WINDOW KEY...: keys to a window that has the keyboard, as a window manager would give it.
keys() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id"
  for key in "$@"; do xdotool key "$key"; sleep 0.2; done
}

welcome=$(window '^Orvalet V0\.2\.0$') || fail "the demo's first window, the welcome message, did not come"
keys "$welcome" Return
selection=$(window '^Please select your version of windows$') || fail "no version selection after the welcome message"
keys "$selection" Down Tab space
saved=$(window '^Orvalet V0\.2\.0$') || fail "no message once the family was confirmed"
[ -f "$game/winver.zlk" ] || fail "confirming the family saved nothing"
keys "$saved" Return
prompt=$(window '^Start Zelk MP with minimizer\? ') || fail "no prompt after the first run"
keys "$prompt" space

status=0
for _ in $(seq 300); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
kill -0 "$demo" 2>/dev/null && fail "the launcher did not end within 30 s of \"Yes\""
wait "$demo" || status=$?
demo=
[ "$status" -eq 0 ] || fail "the demo's launcher ended with status $status"
log=$(cut -d' ' -f1 "$game/standins.log" 2>/dev/null | paste -sd' ') || true
case $log in
  "DATA_1.zlk VEVEDA.exe" | "DATA_2.zlk VEVEDA.exe") ;;
  *) fail "the stand-ins noted \"$log\", not a minimizer and then the game" ;;
esac
echo "the demo built, showed its first run, and started $log"
echo PASS
