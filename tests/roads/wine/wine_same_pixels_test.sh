#!/usr/bin/env bash
# The same pixels under Wine whatever fonts the prefix finds: the real orvalet.exe's windows and
# boxes, each in a prefix of its own, with this machine's fonts, with DejaVu alone, with
# Liberation 1 alone (faces of the launcher's own names) and with no font of the system
# (FONTCONFIG_FILE, through which Wine finds the system's fonts), are the same to the pixel
# inside the frame and caption, which Wine draws itself with its own choice of font.
# Usage: wine_same_pixels_test.sh ORVALET_EXE WORK_FOLDER   (on a display of its own)
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
[ $# -eq 2 ] || { echo "usage: wine_same_pixels_test.sh ORVALET_EXE WORK_FOLDER" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "needs a display: run it through tools/with-display.sh" >&2; exit 2; }
. "$tests/support/xsearch.sh"
orvalet=$(realpath "$1") work=$(realpath -m "$2")
# The caller's Wine, else the one this host runs 64-bit Windows programs with (tests/helpers/hostbits.sh).
wine=${WINE:-${ORVALET_TEST_WINE:-wine}}
fail() { echo "FAIL: $*" >&2; exit 1; }
export WINEDEBUG=-all
rm -rf "$work"
mkdir -p "$work"
trap 'for p in "$work"/prefix-*; do [ -d "$p" ] && WINEPREFIX=$p "$tests/../tools/wine-test.sh" end; done; rm -rf "$work"/prefix-*' EXIT

window() { # the id of a window whose title matches $1, once there is one (30 s)
  xwait 30 --onlyvisible --name "$1" | tail -n 1 || fail "no window: $1"
}
# The launcher's own pixels of window $1: Wine's frame is 4 pixels wide, and its caption above
# the client area 16 pixels high on a tool window ($2 tool), 19 on any other.
client() {
  local X Y WIDTH HEIGHT SCREEN WINDOW top=23
  eval "$(xdotool getwindowgeometry --shell "$1")"
  [ "$2" != tool ] || top=20
  xwd -id "$1" -silent | xwdtopnm 2>/dev/null | pnmcut -left 4 -top $top -width $((WIDTH - 8)) -height $((HEIGHT - top - 4))
}
shoot() { # window, name, [tool]: its client area once it has settled (the style's fades done)
  local a b
  sleep 0.5
  for _ in $(seq 30); do
    a=$(client "$1" "${3:-}" | sha256sum)
    sleep 0.5
    b=$(client "$1" "${3:-}" | sha256sum)
    [ "$a" != "$b" ] || { client "$1" "${3:-}" >"$out/$2.ppm"; return; }
  done
  fail "$2 never settled"
}
# A click at a point of window $1's client area.
click() { xdotool mousemove --window "$1" $((4 + $2)) $((23 + $3)) click 1; }
# Keys to window $1, made active first by a click on the caption Wine draws for it (no window
# manager runs to give the focus).
keys() {
  local w=$1 X Y WIDTH HEIGHT SCREEN WINDOW
  shift
  eval "$(xdotool getwindowgeometry --shell "$w")"
  xdotool mousemove --window "$w" $((WIDTH / 2)) 6 click 1
  sleep 0.3
  xdotool key --delay 150 "$@"
}

for desktop in machine dejavu liberation none; do
  export WINEPREFIX="$work/prefix-$desktop"
  case $desktop in
    machine) unset FONTCONFIG_FILE ;;
    *) export FONTCONFIG_FILE="$tests/helpers/fonts-$desktop.conf" ;;
  esac
  "$tests/../tools/wine-test.sh" setup >/dev/null
  out="$work/shots-$desktop" game="$work/game-$desktop"
  mkdir -p "$out" "$game"
  cp "$orvalet" "$game/orvalet.exe"
  xdotool mousemove 0 0
  (cd "$game" && exec timeout -k 5 120 "$wine" "Z:${game//\//\\}\\orvalet.exe" </dev/null >"$work/orvalet-$desktop.out" 2>&1) &
  launcher=$!
  box=$(window '^Orvalet V0.2.0$'); shoot "$box" welcome; keys "$box" Return
  selection=$(window '^Please select your version of windows$')
  shoot "$selection" selection tool
  keys "$selection" Down Tab space
  box=$(window '^Orvalet V0.2.0$'); shoot "$box" saved; keys "$box" Return
  prompt=$(window '^Start Zelk MP with minimizer')
  shoot "$prompt" prompt tool
  keys "$prompt" F1
  help=$(window '^About Zelk Orvalet$')
  click "$help" 35 10; xdotool mousemove 0 0; shoot "$help" help-0
  click "$help" 130 10; xdotool mousemove 0 0; shoot "$help" help-1
  click "$help" 275 10; xdotool mousemove 0 0; shoot "$help" help-2
  keys "$help" Escape
  box=$(window '^Orvalet V0.2.0$'); keys "$box" Return
  prompt=$(window '^Start Zelk MP with minimizer')
  keys "$prompt" Tab space # "No"
  wait "$launcher" || fail "the launcher under Wine ended with status $? ($desktop)"
  "$tests/../tools/wine-test.sh" end
  # A prefix is most of a gigabyte: one at a time.
  rm -rf "$WINEPREFIX" "$game"
done

# Alike: the same size, and no colour more than 2 levels apart. The style's fades (a button's
# focus, a scroll bar shown) leave their last frame a level off in a pixel or two, as the
# machine's load falls; another face moves whole letters.
alike() {
  python3 - "$1" "$2" <<'PY'
import sys
def read(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    return fields[1:3], data[at + 1:]
(size_a, pixels_a), (size_b, pixels_b) = read(sys.argv[1]), read(sys.argv[2])
sys.exit(0 if size_a == size_b and len(pixels_a) == len(pixels_b)
         and all(abs(a - b) <= 2 for a, b in zip(pixels_a, pixels_b)) else 1)
PY
}
names=$(cd "$work/shots-machine" && ls)
for desktop in dejavu liberation none; do
  [ "$(cd "$work/shots-$desktop" && ls)" = "$names" ] || fail "other shots with fonts: $desktop"
  for shot in $names; do
    alike "$work/shots-machine/$shot" "$work/shots-$desktop/$shot" \
      || fail "$shot differs between this machine's fonts and the prefix with fonts: $desktop"
  done
done
echo "PASS: $(wc -w <<<"$names") windows and boxes alike under Wine with this machine's fonts, DejaVu alone, Liberation 1 alone, no font"
