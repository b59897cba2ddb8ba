#!/usr/bin/env bash
# Lays out a game folder with the launcher and stand-ins for the game and minimizers.
# Usage: stage-game.sh [--standin PROGRAM] [--launcher PROGRAM] BUILD_DIR GAME_DIR
#   --standin   the stand-in to copy (default BUILD_DIR/standin), e.g. the bench's bench/stamp
#   --launcher  the launcher to copy (default BUILD_DIR/zelk-orvalet), e.g. the release's
set -euo pipefail
standin= launcher=
while [ $# -gt 2 ]; do
  case $1 in
    --standin) standin=$2 ;;
    --launcher) launcher=$2 ;;
    *) echo "stage-game.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
build=$1 game=$2
standin=${standin:-$build/standin} launcher=${launcher:-$build/zelk-orvalet}
mkdir -p "$game/Orvalet"
cp "$launcher" "$game/zelk-orvalet"
for name in VEVEDA.exe Orvalet/DATA_1.zlk Orvalet/DATA_2.zlk; do
  cp "$standin" "$game/$name"
  chmod +x "$game/$name"
done
