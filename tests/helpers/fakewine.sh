#!/bin/sh
# Stands in for Wine: notes in $FAKEWINE_LOG how it was run, then acts as $FAKEWINE_DOES says:
#   run      starts $FAKEWINE_PROGRAM (named like the program, a Wine loader underneath), exits 0
#   brief    the same, but the program dies at once, as under a Wine without its 32-bit part
#   nothing  exits 0 and starts nothing, as Wine does for a 32-bit program it cannot run
#   fail     exits 3
#   hang     never returns, as `wine start` behind one of Wine's own error boxes
stdin=$(readlink /proc/$$/fd/0) stdout=$(readlink /proc/$$/fd/1) stderr=$(readlink /proc/$$/fd/2)
{
  echo "pid=$$"
  for a in "$@"; do echo "arg=$a"; done
  echo "cwd=$(pwd -P)"
  echo "WINEDEBUG=${WINEDEBUG-<unset>}"
  echo "WINEPREFIX=${WINEPREFIX-<unset>}"
  echo "stdin=$stdin"
  echo "stdout=$stdout"
  echo "stderr=$stderr"
  [ -e "/proc/$$/fd/$FAKEWINE_CHECK_FD" ] && echo "inherited=$FAKEWINE_CHECK_FD" || echo "inherited=none"
} >"$FAKEWINE_LOG"
case $FAKEWINE_DOES in
  run|brief) [ "$FAKEWINE_DOES" = run ] && life=30 || life=0.05
       setsid "$FAKEWINE_PROGRAM" "$life" </dev/null >/dev/null 2>&1 &
       echo "program=$!" >>"$FAKEWINE_LOG" ;;
  nothing) ;;
  fail) exit 3 ;;
  hang) exec sleep 60 ;;
esac
exit 0
