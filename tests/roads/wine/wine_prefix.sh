#!/usr/bin/env bash
# The Wine prefix that the tests of one run share: made afresh once per run (Wine takes
# about 8 s to set one up), and its wineserver ended, with its programs, at the end.
# Usage: wine_prefix.sh make|end PREFIX
set -euo pipefail
action=$1
export WINEPREFIX=$2 WINEDEBUG=-all
top=$(cd "$(dirname "$0")/../../.." && pwd)
# The caller's Wine, else the one this host runs 64-bit Windows programs with (tests/helpers/hostbits.sh).
wine=${WINE:-${ORVALET_TEST_WINE:-wine}}
case $action in
  make)
    if [ -e "$WINEPREFIX" ]; then
      timeout 30 wineserver -k >/dev/null 2>&1 || true
      rm -rf "$WINEPREFIX"
    fi
    mkdir -p "$(dirname "$WINEPREFIX")"
    log=$WINEPREFIX.log
    # Wine shows a box while it sets the prefix up, so it gets a display of its own. Its menu
    # builder would write the prefix's programs into the user's desktop menus: off, for good.
    if ! WINEDLLOVERRIDES=winemenubuilder.exe=d timeout 180 "$top/tools/with-display.sh" sh -c '"$0" wineboot.exe --init && wineserver -w &&
        "$0" reg add "HKCU\\Software\\Wine\\DllOverrides" /v winemenubuilder.exe /d "" /f && wineserver -w' "$wine" >"$log" 2>&1; then
      echo "wine_prefix.sh: no prefix made at $WINEPREFIX:" >&2
      cat "$log" >&2
      exit 1
    fi
    [ -f "$WINEPREFIX/system.reg" ] ;;
  end)
    timeout 30 wineserver -k >/dev/null 2>&1 || true ;;
  *)
    echo "usage: wine_prefix.sh make|end PREFIX" >&2
    exit 2 ;;
esac
