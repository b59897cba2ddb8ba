#!/usr/bin/env bash
# Runs a command on an X display of its own: a new Xvfb on a number the server picks itself
# (-displayfd), so no other server is ever driven, ready before the command starts and ended
# after it. Usage: with-display.sh [--screen WxHxD] [--font-path FP] COMMAND [ARG...]
#   --font-path: the server's font path (Xvfb -fp), e.g. built-ins; else the server's default.
set -euo pipefail
screen=1024x768x24 font_path=()
while true; do
  case ${1:-} in
    --screen) screen=$2; shift 2 ;;
    --font-path) font_path=(-fp "$2"); shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: with-display.sh [--screen WxHxD] [--font-path FP] COMMAND [ARG...]" >&2; exit 2; }

scratch=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkfifo "$scratch/ready"
# -noreset: a server that resets whenever its last client leaves refuses the next one meanwhile.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$screen" "${font_path[@]}" 3>"$scratch/ready" 2>"$scratch/xvfb.log" &
xvfb=$!
# Xvfb writes its display number once it accepts clients.
if ! read -r -t 30 number <"$scratch/ready" || [ -z "$number" ]; then
  echo "with-display.sh: Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
status=0
env -u WAYLAND_DISPLAY DISPLAY=":$number" "$@" || status=$?
exit "$status"
