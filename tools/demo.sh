#!/usr/bin/env bash
# Builds the launcher and starts it in a demo game folder with stand-in programs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
"$top/tools/build.sh"
game="$top/build/demo-game"
"$top/tools/stage-game.sh" "$top/build" "$game"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to show the launcher on; run it under Xvfb with: xvfb-run -a $top/tools/demo.sh" >&2
  exit 1
fi
echo "Starting the launcher in $game (delete $game/winver.zlk for a first run)"
exec "$game/zelk-orvalet"
