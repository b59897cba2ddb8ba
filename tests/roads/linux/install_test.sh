#!/usr/bin/env bash
# Installing into a game folder adds the launcher and touches nothing else; the desktop entry
# installs apart and passes desktop-file-validate.
set -euo pipefail
build=$1 stage=$2 source=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

game="$scratch/Zelk MP \$HOME \"q\" %u \\x"
"$stage" "$build" "$game"
rm "$game/zelk-orvalet"
printf 'Win 2000/NT/XP\r\n' > "$game/winver.zlk"
echo "a save game" > "$game/Orvalet/notes.txt"
before=$(cd "$game" && find . -type f -print0 | sort -z | xargs -0 sha256sum)

cmake --install "$build" --prefix "$game" >/dev/null

after=$(cd "$game" && find . -type f ! -path ./zelk-orvalet -print0 | sort -z | xargs -0 sha256sum)
[ "$before" = "$after" ] || fail "files in the game folder changed: $(diff <(echo "$before") <(echo "$after"))"
[ -x "$game/zelk-orvalet" ] || fail "no runnable launcher in the game folder"
# (install rewrites the run path, so the bytes differ from the build's)
[ "$(head -c 4 "$game/zelk-orvalet" | tail -c 3)" = ELF ] || fail "the installed launcher is no program"
[ "$(cd "$game" && find . -type f | wc -l)" -eq "$(( $(echo "$before" | wc -l) + 1 ))" ] || fail "more than the launcher was added"
[ ! -e "$game/share" ] || fail "the desktop entry was installed into the game folder"

# Installing again over an older launcher replaces it and still leaves the rest alone.
echo old > "$game/zelk-orvalet"
cmake --install "$build" --prefix "$game" >/dev/null
[ "$(head -c 4 "$game/zelk-orvalet" | tail -c 3)" = ELF ] || fail "an older launcher was not replaced"

desktop="$scratch/local"
ORVALET_GAME_DIR="$game" cmake --install "$build" --component desktop --prefix "$desktop" >/dev/null
entry="$desktop/share/applications/zelk-orvalet.desktop"
[ -f "$entry" ] || fail "no desktop entry"
[ -f "$desktop/share/icons/hicolor/32x32/apps/zelk-orvalet.png" ] || fail "no icon"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
grep -q '^Categories=.*Game;' "$entry" || fail "not in the Game category"
grep -qF 'Exec="' "$entry" || fail "Exec is not quoted"

# Folder names that CMake or the desktop entry format would read something into, given by the
# environment and by the cache variable: each entry must start the launcher in exactly that folder.
check_entry() { # PREFIX FOLDER EXEC
  local entry="$1/share/applications/zelk-orvalet.desktop"
  [ -f "$entry" ] || fail "no desktop entry for $2"
  desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry for $2"
  grep -qxF "Path=$2" "$entry" || fail "the entry for $2 has $(grep '^Path=' "$entry")"
  grep -qxF "Exec=$3" "$entry" || fail "the entry for $2 has $(grep '^Exec=' "$entry")"
}
n=0
while IFS=' ' read -r folder exec; do
  n=$((n + 1))
  ORVALET_GAME_DIR="$folder" cmake --install "$build" --component desktop --prefix "$scratch/env$n" >/dev/null
  check_entry "$scratch/env$n" "$folder" "$exec"
  env -u ORVALET_GAME_DIR cmake -S "$source" -B "$scratch/configured" -DBUILD_TESTING=OFF \
    "-DORVALET_GAME_DIR=$folder" >/dev/null
  env -u ORVALET_GAME_DIR cmake --install "$scratch/configured" --component desktop \
    --prefix "$scratch/cache$n" >/dev/null
  check_entry "$scratch/cache$n" "$folder" "$exec"
done <<'NAMES'
/x/g"q "/x/g\\"q/zelk-orvalet"
/x/${USER}y "/x/\\${USER}y/zelk-orvalet"
/x/$<1:z>]] "/x/\\$<1:z>]]/zelk-orvalet"
NAMES
echo "1 passed, 0 failed"
