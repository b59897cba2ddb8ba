#!/usr/bin/env bash
# Lays out a game folder with the launcher and stand-ins for the game and minimizers.
# Usage: stage-game.sh [--standin PROGRAM] BUILD_DIR GAME_DIR
#   --standin  the stand-in to copy (default BUILD_DIR/standin), e.g. the bench's bench/stamp
set -euo pipefail
standin=
if [ "${1:-}" = --standin ]; then standin=$2; shift 2; fi
build=$1 game=$2
standin=${standin:-$build/standin}
mkdir -p "$game/Orvalet"
cp "$build/orvalet" "$game/orvalet"
for name in VEVEDA.exe Orvalet/DATA_1.zlk Orvalet/DATA_2.zlk; do
  cp "$standin" "$game/$name"
  chmod +x "$game/$name"
done
