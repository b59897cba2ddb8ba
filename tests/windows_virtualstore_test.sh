#!/usr/bin/env bash
# A standard user under Windows with the game installed by an administrator: tst_virtualstore
# runs under Wine as an ordinary user (65534), in a prefix of that user's own, with the game
# folders under its "Program Files (x86)" owned by root. Afterwards the folders must be as
# they were. Exit 77 (skipped) where it cannot drop to another user.
# Usage: windows_virtualstore_test.sh TST_VIRTUALSTORE_EXE WORK_FOLDER
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: windows_virtualstore_test.sh TST_VIRTUALSTORE_EXE WORK_FOLDER" >&2; exit 2; }
program=$1 work=$2
[ "$(id -u)" -eq 0 ] || { echo "needs root, to own the game folders and drop to an ordinary user"; exit 77; }
wine=${WINE:-wine}
wineserver=${WINESERVER:-wineserver}

rm -rf "$work"
mkdir -p "$work/prefix" "$work/home"
chmod 755 "$work"
chown 65534:65534 "$work/prefix" "$work/home"
cp "$program" "$work/tst_virtualstore.exe"
chmod 755 "$work/tst_virtualstore.exe"

# Every Wine call as that user, with a hard limit.
asPlayer() {
  local limit=$1
  shift
  timeout -k 5 "$limit" setpriv --reuid=65534 --regid=65534 --clear-groups \
    env HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all "$@"
}
trap 'asPlayer 30 "$wineserver" -k >/dev/null 2>&1 || true' EXIT

asPlayer 120 wineboot -i >"$work/wineboot.log" 2>&1 || { echo "wineboot failed:" >&2; cat "$work/wineboot.log" >&2; exit 1; }
programFiles="$work/prefix/drive_c/Program Files (x86)"
[ -d "$programFiles" ] || { echo "the prefix has no Program Files (x86)" >&2; exit 1; }
mkdir "$programFiles/Zelk MP" "$programFiles/Zelk MP old"
printf 'Win 2000/NT/XP\r\n' >"$programFiles/Zelk MP old/winver.zlk"
chmod 755 "$programFiles/Zelk MP" "$programFiles/Zelk MP old"
chmod 644 "$programFiles/Zelk MP old/winver.zlk"
before=$(cd "$programFiles" && ls -laR --time-style=+ "Zelk MP" "Zelk MP old" && cat "Zelk MP old/winver.zlk" | od -c)

# Where that user may write.
results="$work/home/results.txt"
status=0
asPlayer 110 "$wine" "$work/tst_virtualstore.exe" -o "Z:${results//\//\\},txt" </dev/null >"$work/output.txt" 2>&1 \
  || status=$?
[ -s "$results" ] && cat "$results"
[ -s "$results" ] || { echo "tst_virtualstore wrote no results (status $status):" >&2; cat "$work/output.txt" >&2; exit 1; }

after=$(cd "$programFiles" && ls -laR --time-style=+ "Zelk MP" "Zelk MP old" && cat "Zelk MP old/winver.zlk" | od -c)
[ "$before" = "$after" ] || { echo "FAIL: the game folders changed:" >&2; diff <(echo "$before") <(echo "$after") >&2; exit 1; }
exit "$status"
