#!/usr/bin/env bash
# Takes the README's pictures of the three windows from the real launcher under Xvfb.
# Usage: tools/screenshots.sh   (builds first; writes docs/*.png)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
"$top/tools/build.sh" >/dev/null
out="$top/docs"
mkdir -p "$out"
scratch=$(mktemp -d)
display=:$(( 150 + $$ % 50 ))
Xvfb "$display" -nolisten tcp -screen 0 800x600x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb $(jobs -p) 2>/dev/null || true; rm -rf "$scratch"' EXIT
export DISPLAY=$display STANDIN_LINGER_MS=0
sleep 1

window() { # waits for a visible window whose title matches $1
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1) && [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "no window: $1" >&2; exit 1
}
shoot() { sleep 0.3; xwd -id "$1" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/$2.png"; echo "docs/$2.png"; }
press() { xdotool windowfocus --sync "$1"; xdotool key "$2"; }

game="$scratch/game"
"$top/tools/stage-game.sh" "$top/build" "$game"
"$game/orvalet" 2>/dev/null &
press "$(window '^Orvalet V0.2.0$')" Return
selection=$(window '^Please select your version of windows$')
shoot "$selection" version-selection
xdotool mousemove --window "$selection" 145 12 click 1
xdotool mousemove --window "$selection" 65 38 click 1
press "$(window '^Orvalet V0.2.0$')" Return
prompt=$(window '^Start Zelk MP with minimizer')
shoot "$prompt" launch-prompt
xdotool mousemove --window "$prompt" 303 6 click 1
shoot "$(window '^About Zelk Orvalet$')" help-dialog
