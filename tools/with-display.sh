#!/usr/bin/env bash
# Runs a command on an X display of its own: a new Xvfb on a number the server picks itself
# (-displayfd), so no other server is ever driven, ready before the command starts and ended
# after it. Usage: with-display.sh [--screen WxHxD] [--font-path FP] [--two-monitors] COMMAND [ARG...]
#   --font-path: the server's font path (Xvfb -fp), e.g. built-ins; else the server's default.
#   --two-monitors: two 1024 x 768 monitors side by side, the primary on the right: Xorg with
#     its dummy driver (Xvfb has one monitor whatever RandR is asked), which needs root; exit 77
#     (skipped) without it.
set -euo pipefail
screen=1024x768x24 font_path=() two=
while true; do
  case ${1:-} in
    --screen) screen=$2; shift 2 ;;
    --font-path) font_path=(-fp "$2"); shift 2 ;;
    --two-monitors) two=1; shift ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: with-display.sh [--screen WxHxD] [--font-path FP] [--two-monitors] COMMAND [ARG...]" >&2; exit 2; }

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
if [ -z "$two" ]; then
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$screen" "${font_path[@]}" 3>"$scratch/ready" 2>"$scratch/xvfb.log" &
else
  [ "$(id -u)" -eq 0 ] || { echo "with-display.sh: two monitors need Xorg, run as root"; exit 77; }
  command -v Xorg >/dev/null && [ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ] \
    || { echo "with-display.sh: two monitors need Xorg's dummy driver (xserver-xorg-video-dummy)" >&2; exit 1; }
  # No input devices of the machine's, no console, no configuration but this one.
  cat >"$scratch/xorg.conf" <<'EOF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2048 768
  EndSubSection
EndSection
EOF
  mkdir "$scratch/xorg.conf.d"
  Xorg -displayfd 3 -nolisten tcp -noreset -keeptty -novtswitch -sharevts "${font_path[@]}" \
    -config "$scratch/xorg.conf" -configdir "$scratch/xorg.conf.d" -logfile "$scratch/xorg.log" \
    3>"$scratch/ready" >"$scratch/xvfb.log" 2>&1 </dev/null &
fi
xvfb=$!
# Xvfb writes its display number once it accepts clients.
if ! read -r -t 30 number <"$scratch/ready" || [ -z "$number" ]; then
  echo "with-display.sh: Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
if [ -n "$two" ]; then
  layout() {
    env DISPLAY=":$number" xrandr --addmode DUMMY1 1024x768 \
      && env DISPLAY=":$number" xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 \
           --output DUMMY1 --mode 1024x768 --pos 1024x0 --primary
  }
  layout || { echo "with-display.sh: the two monitors could not be set up:" >&2; cat "$scratch/xorg.log" >&2; exit 1; }
fi
status=0
env -u WAYLAND_DISPLAY DISPLAY=":$number" "$@" || status=$?
exit "$status"
