#!/usr/bin/env bash
# The same pixels on every desktop: the release's windows and boxes, shot on one X display, in
# roots that differ only in their fonts (DejaVu alone, Liberation alone, none; made from the
# root without Qt that tests/roads/roots/noqt_root.sh makes) and on this machine with all of its own, are
# the same to the pixel. Runs as root (chroot); on a display of its own (tools/with-display.sh).
# Usage: same_pixels_test.sh NOQT_ROOT RELEASE_ORVALET ROOT_STANDIN
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
[ $# -eq 3 ] || { echo "usage: same_pixels_test.sh NOQT_ROOT RELEASE_ORVALET ROOT_STANDIN" >&2; exit 2; }
noqt_root=$(realpath "$1") release=$(realpath "$2") standin=$(realpath "$3")
. "$tests/support/xsearch.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run under tools/with-display.sh"
scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null; rm -rf "$scratch"' EXIT

# The roots, each a copy of the one without Qt with other fonts.
fonts=/usr/share/fonts/truetype
[ -d "$noqt_root$fonts/dejavu" ] || fail "$noqt_root has no DejaVu to start from"
[ -f "$fonts/liberation/LiberationSans-Regular.ttf" ] || fail "no fonts-liberation on this machine to copy"
for desktop in dejavu liberation none; do
  cp -a "$noqt_root" "$scratch/$desktop"
done
rm -rf "$scratch/liberation$fonts/dejavu" "$scratch/none$fonts/dejavu"
cp -a "$fonts/liberation" "$scratch/liberation$fonts/"
[ -z "$(find "$scratch/none/usr/share/fonts" -type f)" ] || fail "the root without fonts has some"

window() { # the id of a visible window whose title matches $1, once there is one
  xwait 15 --onlyvisible --name "$1" | tail -n 1 || fail "no window: $1"
}
shoot() { # window, name: its pixels once it has settled (two shots alike)
  local a b
  for _ in $(seq 20); do
    sleep 0.2
    a=$(xwd -id "$1" -silent | xwdtopnm 2>/dev/null | sha256sum)
    sleep 0.1
    b=$(xwd -id "$1" -silent | xwdtopnm 2>/dev/null | sha256sum)
    [ "$a" != "$b" ] || { xwd -id "$1" -silent | xwdtopnm 2>/dev/null >"$out/$2.ppm"; return; }
  done
  fail "$2 never settled"
}
press() { xdotool windowfocus --sync "$1" && xdotool key "$2"; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
gone() { for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done; fail "the launcher did not end"; }

# Every window and box, with the launcher in game folder $1 (its zelk-orvalet the one to run).
road() {
  local game=$1 pid box selection prompt help
  "$game/zelk-orvalet" 2>/dev/null & pid=$!
  box=$(window '^Orvalet V0.2.0$'); shoot "$box" welcome; press "$box" Return
  selection=$(window '^Please select your version of windows$')
  xdotool mousemove --window "$selection" 0 0
  shoot "$selection" selection
  click "$selection" 145 12; click "$selection" 65 38
  box=$(window '^Orvalet V0.2.0$'); shoot "$box" saved; press "$box" Return
  prompt=$(window '^Start Zelk MP with minimizer')
  xdotool mousemove --window "$prompt" 150 60
  shoot "$prompt" prompt
  click "$prompt" 303 6
  help=$(window '^About Zelk Orvalet$')
  xdotool mousemove --window "$help" 200 120
  shoot "$help" help-0
  click "$help" 130 15; xdotool mousemove --window "$help" 200 120; shoot "$help" help-1
  click "$help" 275 15; xdotool mousemove --window "$help" 200 120; shoot "$help" help-2
  press "$help" Return
  box=$(window '^Orvalet V0.2.0$'); press "$box" Return
  prompt=$(window '^Start Zelk MP with minimizer')
  # The game is missing: the minimizer's line, then the error box.
  rm "$game/VEVEDA.exe"
  click "$prompt" 63 24 # Yes
  xdotool mousemove --window "$prompt" 150 60
  shoot "$prompt" printed
  box=$(window '^Error$'); shoot "$box" error; press "$box" Return
  gone "$pid"
}

stage() { # a fresh game folder for desktop $1
  local game="$scratch/game-$1"
  "$tests/../tools/stage-game.sh" --launcher "$2" --standin "$standin" "$scratch" "$game" >/dev/null
  echo "$game"
}
export STANDIN_LINGER_MS=0
for desktop in machine dejavu liberation none; do
  out="$scratch/shots-$desktop"
  mkdir "$out"
  if [ "$desktop" = machine ]; then
    road "$(stage "$desktop" "$release")"
  else
    export NOQT_ROOT="$scratch/$desktop" NOQT_LAUNCHER="$release" NOQT_ENTERROOT="$tests/helpers/enterroot.sh"
    road "$(stage "$desktop" "$tests/helpers/inroot.sh")"
  fi
done

names=$(cd "$scratch/shots-machine" && ls)
for desktop in dejavu liberation none; do
  [ "$(cd "$scratch/shots-$desktop" && ls)" = "$names" ] || fail "other shots with fonts: $desktop"
  for shot in $names; do
    cmp -s "$scratch/shots-machine/$shot" "$scratch/shots-$desktop/$shot" \
      || fail "$shot differs between this machine and the root with fonts: $desktop"
  done
done
echo "PASS: $(wc -w <<<"$names") windows and boxes alike on this machine and in roots with DejaVu, Liberation, no font"
