#!/usr/bin/env bash
# The DLLs the real orvalet.exe has loaded by the time its prompt is on the screen under Wine,
# and a second after: none of those that only a later feature needs (file dialogs and the
# printer spooler behind them, sockets, automation's variants, the shell and its common
# controls, the graphics card's probe (Direct3D, OpenGL), the device tree, multimedia timers).
# Each is a few milliseconds of Wine's before the first window, which a plain message box
# program does not spend. The game folder is on another drive than the system's, where no copy
# of the settings can be in the VirtualStore
# (on the system's drive the shell is asked where that is).
# Usage: wine_first_window_dlls_test.sh ORVALET_EXE PESTANDIN_EXE WORK_FOLDER   (on a display of its own)
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
[ $# -eq 3 ] || { echo "usage: wine_first_window_dlls_test.sh ORVALET_EXE PESTANDIN_EXE WORK_FOLDER" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "needs a display: run it through tools/with-display.sh" >&2; exit 2; }
. "$tests/support/xsearch.sh"
orvalet=$(realpath "$1") standin=$(realpath "$2") work=$(realpath -m "$3")
# The caller's Wine, else the one this host runs 64-bit Windows programs with (tests/helpers/hostbits.sh).
wine=${WINE:-${ORVALET_TEST_WINE:-wine}}
fail() { echo "FAIL: $*" >&2; exit 1; }

export WINEPREFIX="$work/prefix" WINEDEBUG=-all
rm -rf "$work"
mkdir -p "$work"
trap '"$tests/../tools/wine-test.sh" end' EXIT
"$tests/../tools/wine-test.sh" setup >/dev/null

game="$work/game"
mkdir -p "$game/Orvalet"
cp "$orvalet" "$game/orvalet.exe"
for name in VEVEDA.exe Orvalet/DATA_1.zlk Orvalet/DATA_2.zlk; do cp "$standin" "$game/$name"; done
printf 'Win 2000/NT/XP\r\n' >"$game/winver.zlk"

# A start first, not looked at: the prefix's own programs (its desktop, services) set up.
(cd "$game" && WINEDEBUG=-all exec timeout -k 5 60 "$wine" orvalet.exe </dev/null >/dev/null 2>&1) &
xwait 30 --name '^Start Zelk MP with minimizer\?' >/dev/null || fail "the prompt did not appear within 30 s"
"$tests/../tools/wine-test.sh" end
wait || true

log="$work/loaddll.log"
(cd "$game" && WINEDEBUG=+pid,+loaddll exec timeout -k 5 60 "$wine" orvalet.exe </dev/null >/dev/null 2>"$log") &
xwait 30 --name '^Start Zelk MP with minimizer\?' >/dev/null || fail "the prompt did not appear within 30 s"
sleep 1
"$tests/../tools/wine-test.sh" end
wait || true

# The launcher's own process: the one that loaded orvalet.exe (Wine's desktop and services
# load what they need in processes of their own).
pid=$(sed -n 's/^\([0-9a-f]*\):[0-9a-f]*:trace:loaddll:[a-z_]* Loaded L".*\\orvalet\.exe".*/\1/p' "$log" | head -n 1)
[ -n "$pid" ] || { cat "$log" >&2; fail "no orvalet.exe in Wine's loader log"; }
loaded=$(sed -n "s/^$pid:[0-9a-f]*:trace:loaddll:[a-z_]* Loaded L\".*\\\\\\([^\\\\]*\\)\".*/\\1/p" "$log" | tr '[:upper:]' '[:lower:]' | sort -u)
echo "loaded by the prompt's process:" $loaded
grep -qx 'user32.dll' <<<"$loaded" || fail "the log names no user32.dll for the launcher: not read right"
unneeded=""
for dll in comdlg32.dll compstui.dll winspool.drv ws2_32.dll oleaut32.dll shell32.dll comctl32.dll \
           d3d9.dll wined3d.dll opengl32.dll \
           setupapi.dll winmm.dll msacm32.dll; do
  ! grep -qx "$dll" <<<"$loaded" || unneeded+=" $dll"
done
[ -z "$unneeded" ] || fail "loaded with the prompt, which does not need them:$unneeded"
echo "PASS: none of the DLLs the prompt does not need"
