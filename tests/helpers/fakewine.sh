#!/bin/sh
# Stands in for Wine: notes in $FAKEWINE_LOG how it was run, prints $FAKEWINE_SAYS (and
# $FAKEWINE_FLOOD bytes after it) on standard error, then acts as $FAKEWINE_DOES says:
#   run      exits 0, as `wine start` once the program has started
#   fail     exits 3
#   hang     never returns, as `wine start` behind one of Wine's own error boxes
#   hangchild  the same after starting a program of its own, as a start held up part-way
#   setup    sets the prefix up first (writes its .update-timestamp, as Wine does as it begins),
#            taking a second, then exits 0
# With $FAKEWINE_WRITER set, what it starts (as `wine start` leaves the program running) writes a
# line on standard error and one on standard output every 0.1 s, 20 times, noting in that file
# how each write to standard error went ("ok N" or "failed N"), its standard error ("pipe=…"), and
# "done" at the end; like a script, it is ended by SIGPIPE where it does not ignore it.
# Run as `wineboot.exe --init`, it sets the prefix up instead: notes the call (and its pid) in
# $FAKEWINE_LOG.boot and acts as $FAKEWINE_BOOT_DOES says:
#   run (or unset)  writes the prefix's .update-timestamp ($FAKEWINE_BOOT_STAMP, else 1), as Wine
#            does, and exits 0
#   slow     the same after a second, as on a slow machine
#   fail     says why on standard error, as Wine does, and exits 1
#   hang     never returns
# Run as `cmd.exe`, it idles as Wine's command processor does on a pipe: notes how it was run in
# $FAKEWINE_LOG.warm as below, reads its standard input to the end, then notes "ended=1".
# FAKEWINE_DOES=runchild exits 0 as `run` does, leaving a child of its own running (noted as
# child=PID), as the program that `wine start` started.
if [ "${1-}" = cmd.exe ]; then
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
    [ -e "/proc/$$/fd/${FAKEWINE_CHECK_FD-none}" ] && echo "inherited=$FAKEWINE_CHECK_FD" || echo "inherited=none"
    echo "session=$(cut -d' ' -f6 /proc/$$/stat)"
  } >"$FAKEWINE_LOG.warm.part" && mv "$FAKEWINE_LOG.warm.part" "$FAKEWINE_LOG.warm"
  cat >/dev/null
  echo "ended=1" >>"$FAKEWINE_LOG.warm"
  exit 0
fi
if [ "${1-}" = wineboot.exe ]; then
  echo "boot pid=$$ args=$* WINEPREFIX=${WINEPREFIX-<unset>}" >>"$FAKEWINE_LOG.boot"
  case ${FAKEWINE_BOOT_DOES-run} in
    fail) echo "wine: chdir to $WINEPREFIX : No such file or directory" >&2; exit 1 ;;
    hang) exec sleep 60 ;;
    slow) sleep 1 ;;
  esac
  mkdir -p "$WINEPREFIX" && echo "${FAKEWINE_BOOT_STAMP:-1}" >"$WINEPREFIX/.update-timestamp"
  exit 0
fi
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
if [ -n "${FAKEWINE_WRITER-}" ]; then
  echo "pipe=$stderr" >"$FAKEWINE_WRITER"
  (
    i=0
    while [ $i -lt 20 ]; do
      if echo "program line $i" >&2; then echo "ok $i"; else echo "failed $i"; fi >>"$FAKEWINE_WRITER"
      echo "program output $i"
      i=$((i + 1))
      sleep 0.1
    done
    echo done >>"$FAKEWINE_WRITER"
  ) &
fi
[ -n "${FAKEWINE_SAYS-}" ] && printf '%s' "$FAKEWINE_SAYS" >&2
[ -n "${FAKEWINE_FLOOD-}" ] && head -c "$FAKEWINE_FLOOD" /dev/zero | tr '\0' x >&2
case $FAKEWINE_DOES in
  fail) exit 3 ;;
  setup) echo 2 >"$WINEPREFIX/.update-timestamp"; sleep 1 ;;
  hang) exec sleep 60 ;;
  hangchild)
    sleep 60 &
    echo "child=$!" >>"$FAKEWINE_LOG"
    wait ;;
  runchild)
    sleep 60 &
    echo "child=$!" >>"$FAKEWINE_LOG" ;;
esac
exit 0
