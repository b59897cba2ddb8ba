#!/usr/bin/env bash
# Runs the Windows build's tests under Wine, for CTest. Every Wine call has a hard timeout and
# writes to files, never to a pipe (Wine keeps inherited descriptors open for a program's life).
#   wine-test.sh setup           makes the test prefix $WINEPREFIX afresh
#   wine-test.sh end             ends the prefix's wineserver and whatever still runs in it
#   wine-test.sh run NAME PROGRAM [ARG...]
#                                runs a Qt Test program; its results come back through
#                                -o FILE,txt (under Wine its standard output stays empty) in
#                                NAME.results.txt beside the program
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the test prefix}"
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all}
# The caller's Wine, else the one this host runs 64-bit Windows programs with (tests/helpers/hostbits.sh).
wine=${WINE:-${ORVALET_TEST_WINE:-wine}}
wineserver=${WINESERVER:-wineserver}

case "${1:-}" in
setup)
  # Only a prefix this script made is ever replaced, never a player's own.
  marker="$WINEPREFIX/.orvalet-test-prefix"
  if [ -e "$WINEPREFIX" ] && [ ! -f "$marker" ]; then
    echo "wine-test.sh: $WINEPREFIX is not a test prefix; not replacing it" >&2
    exit 1
  fi
  timeout -k 5 30 "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  touch "$marker"
  log="$WINEPREFIX.setup.log"
  # Wine's menu builder would write the prefix's programs into the user's desktop menus
  # (~/.config/menus, ~/.local/share): off while the prefix is made, and for good in it.
  WINEDLLOVERRIDES=winemenubuilder.exe=d timeout -k 5 120 "$wine" wineboot.exe --init >"$log" 2>&1 \
    || { echo "wineboot failed:" >&2; cat "$log" >&2; exit 1; }
  timeout -k 5 60 "$wine" reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f >>"$log" 2>&1 \
    || { echo "could not set up the prefix:" >&2; cat "$log" >&2; exit 1; }
  # No window manager runs beside Xvfb, and Wine waits up to 2 s for one to confirm each window
  # it takes down, which would add 2 s to every ending. Unmanaged windows skip that wait.
  timeout -k 5 60 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$log" 2>&1 \
    || { echo "could not set up the prefix:" >&2; cat "$log" >&2; exit 1; }
  echo "prefix ready: $WINEPREFIX"
  ;;
end)
  timeout -k 5 30 "$wineserver" -k >/dev/null 2>&1 || true
  ;;
run)
  [ $# -ge 3 ] || { echo "usage: wine-test.sh run NAME PROGRAM [ARG...]" >&2; exit 2; }
  name=$2
  program=$3
  shift 3
  # Wine hands QT_* variables to Windows programs only under the name WINEQT_*.
  for variable in $(compgen -e); do
    case $variable in QT_*) export "WINE$variable=${!variable}" ;; esac
  done
  results="$(dirname "$program")/$name.results.txt"
  output="$(dirname "$program")/$name.output.txt"
  rm -f "$results"
  # Z: is the Unix root in every Wine prefix.
  status=0
  timeout -k 5 "${WINE_TEST_TIMEOUT:-110}" "$wine" "$program" "$@" -o "Z:${results//\//\\},txt" \
    </dev/null >"$output" 2>&1 || status=$?
  [ -s "$results" ] && cat "$results"
  [ -s "$output" ] && { echo "--- output under Wine:"; cat "$output"; }
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "wine-test.sh: $program did not end in time" >&2
  elif [ ! -s "$results" ]; then
    echo "wine-test.sh: $program wrote no results (status $status)" >&2
    [ "$status" -ne 0 ] || status=1
  fi
  exit "$status"
  ;;
*)
  echo "usage: wine-test.sh setup|end|run NAME PROGRAM [ARG...]" >&2
  exit 2
  ;;
esac
