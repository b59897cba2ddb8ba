#!/bin/sh
# Stands as zelk-orvalet in a game folder and runs the launcher NOQT_LAUNCHER there, inside the root
# without Qt that tests/noqt_root.sh makes (NOQT_ROOT): under chroot, in private mount and
# network namespaces, so the display is reached only through the X server's socket, bound in,
# and nothing of the machine's own libraries can be found. The game folder is bound in at its
# own path, the launcher over this script; the exit status is the launcher's.
set -eu
game=$(cd "$(dirname "$0")" && pwd)
number=${DISPLAY#*:}
number=${number%%.*}
[ -S "/tmp/.X11-unix/X$number" ] || { echo "inroot.sh: no socket for DISPLAY=$DISPLAY" >&2; exit 1; }
exec unshare --mount --net sh -c '
  set -eu
  root=$1 launcher=$2 game=$3 number=$4 linger=$5 chroot=$(command -v chroot)
  mount --make-rprivate /
  mount -t tmpfs -o mode=1777 tmp "$root/tmp"
  mkdir -p "$root/tmp/.X11-unix" "$root$game"
  mkdir -m 700 "$root/tmp/runtime"
  : >"$root/tmp/.X11-unix/X$number"
  mount --bind "/tmp/.X11-unix/X$number" "$root/tmp/.X11-unix/X$number"
  mount --bind "$game" "$root$game"
  mount --bind "$launcher" "$root$game/zelk-orvalet"
  mount -t proc proc "$root/proc"
  mount -t tmpfs -o mode=755 dev "$root/dev"
  for node in null zero random urandom; do
    : >"$root/dev/$node"
    mount --bind "/dev/$node" "$root/dev/$node"
  done
  exec env -i DISPLAY=":$number" HOME=/tmp XDG_RUNTIME_DIR=/tmp/runtime PATH=/usr/bin:/bin LANG=C.UTF-8 STANDIN_LINGER_MS="$linger" \
    "$chroot" "$root" "$game/zelk-orvalet"
' sh "$NOQT_ROOT" "$NOQT_LAUNCHER" "$game" "$number" "${STANDIN_LINGER_MS:-4000}"
