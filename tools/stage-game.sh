#!/usr/bin/env bash
# Lays out a game folder with the launcher and stand-ins for the game and minimizers.
# Usage: stage-game.sh BUILD_DIR GAME_DIR
set -euo pipefail
build=$1 game=$2
mkdir -p "$game/Orvalet"
cp "$build/orvalet" "$game/orvalet"
for name in VEVEDA.exe Orvalet/DATA_1.zlk Orvalet/DATA_2.zlk; do
  cp "$build/standin" "$game/$name"
  chmod +x "$game/$name"
done
