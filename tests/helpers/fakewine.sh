#!/bin/sh
# Stands in for Wine: notes in $FAKEWINE_LOG how it was run, then acts as $FAKEWINE_DOES says:
#   run      exits 0, as `wine start` once the program has started
#   fail     exits 3
#   hang     never returns, as `wine start` behind one of Wine's own error boxes
#   hangchild  the same after starting a program of its own, as a start held up part-way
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
  fail) exit 3 ;;
  hang) exec sleep 60 ;;
  hangchild)
    sleep 60 &
    echo "child=$!" >>"$FAKEWINE_LOG"
    wait ;;
esac
exit 0
