#!/usr/bin/env bash
# Takes the pictures of the launcher's windows and boxes that the README and bench/HISTORY.md
# show from the real launcher, on an X server of its own.
# Usage: tools/screenshots.sh [LAUNCHER]   (builds first; writes docs/*.png)
# LAUNCHER: another build of the launcher to take the pictures of (default build/zelk-orvalet), e.g.
# an older one for a picture of before; SHOTS_DIR: where the pictures go instead of docs/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export SHOTS_DIR=${SHOTS_DIR:-$top/docs}
out=$SHOTS_DIR
. "$top/tests/support/xsearch.sh"

if [ "${1:-}" != --on-display ]; then
  "$top/tools/install-deps.sh"
  "$top/tools/build.sh" >/dev/null
  mkdir -p "$out"
  exec "$top/tools/with-display.sh" --screen 800x600x24 "$0" --on-display "${1:-$top/build/zelk-orvalet}"
fi
launcher=$2

scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$scratch"' EXIT
export STANDIN_LINGER_MS=0

window() { # waits for a visible window whose title matches $1
  for _ in $(seq 100); do
    id=$(xsearch --onlyvisible --name "$1" | tail -n 1) && [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "no window: $1" >&2; exit 1
}
shoot() { sleep 0.3; xwd -id "$1" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/$2.png"; echo "$out/$2.png"; }
press() { xdotool windowfocus --sync "$1"; xdotool key "$2"; }

game="$scratch/game"
"$top/tools/stage-game.sh" "$top/build" "$game"
cp "$launcher" "$game/zelk-orvalet"

# The first-run box as a desktop with an icon theme shows it (GNOME's, with Adwaita).
XDG_CURRENT_DESKTOP=GNOME "$game/zelk-orvalet" 2>/dev/null &
box=$(window '^Orvalet V0.2.0$')
shoot "$box" first-run-box-icon-theme
kill %1; wait %1 2>/dev/null || true

"$game/zelk-orvalet" 2>/dev/null &
box=$(window '^Orvalet V0.2.0$')
shoot "$box" first-run-box
press "$box" Return
selection=$(window '^Please select your version of windows$')
shoot "$selection" version-selection
xdotool mousemove --window "$selection" 145 12 click 1
xdotool mousemove --window "$selection" 65 38 click 1
press "$(window '^Orvalet V0.2.0$')" Return
prompt=$(window '^Start Zelk MP with minimizer')
shoot "$prompt" launch-prompt
xdotool mousemove --window "$prompt" 303 6 click 1
shoot "$(window '^About Zelk Orvalet$')" help-dialog
