#!/usr/bin/env bash
# Runs COMMAND in ROOT, a root of Debian packages (tests/helpers/debroot.sh), as a desktop runs a
# program: under chroot, in private mount and network namespaces, so the display is reached only
# through the X server's socket (DISPLAY's, bound in) and nothing of the machine's own libraries
# can be found; with /proc, the /dev nodes programs open, and no environment but DISPLAY,
# HOME=/tmp, XDG_RUNTIME_DIR, PATH=/usr/bin:/bin, LANG=C.UTF-8 and the NAME=VALUE given. The
# mounts go with the namespace; the process stays the one that was started (each step execs).
# Usage: enterroot.sh ROOT [--fresh-tmp] [--bind FROM TO]... [NAME=VALUE]... -- COMMAND [ARGUMENT]...
#   --fresh-tmp  an empty /tmp of this run's own; without it the root's own, kept between runs
#   --bind       FROM, a folder or a file, bound at TO in the root, in the order given
set -euo pipefail
if [ "${1:-}" != --in-namespaces ]; then
  exec unshare --mount --net "$BASH" "${BASH_SOURCE[0]}" --in-namespaces "$@"
fi
shift
usage() { echo "usage: enterroot.sh ROOT [--fresh-tmp] [--bind FROM TO]... [NAME=VALUE]... -- COMMAND..." >&2; exit 2; }
[ $# -ge 1 ] || usage
root=$1
shift
number=${DISPLAY#*:}
number=${number%%.*}
socket=/tmp/.X11-unix/X$number
[ -S "$socket" ] || { echo "enterroot.sh: no socket for DISPLAY=$DISPLAY" >&2; exit 1; }

mount --make-rprivate /
if [ "${1:-}" = --fresh-tmp ]; then
  mount -t tmpfs -o mode=1777 tmp "$root/tmp"
  shift
fi
mkdir -p "$root/tmp/.X11-unix"
mkdir -p -m 700 "$root/tmp/runtime"
# bind FROM TO: the mount point made as FROM is, a file only where there is none (TO may be a
# file of a folder bound before, such as the program this run stands in for).
bind() {
  if [ -d "$1" ]; then
    mkdir -p "$root$2"
  elif [ ! -e "$root$2" ]; then
    : >"$root$2"
  fi
  mount --bind "$1" "$root$2"
}
bind "$socket" "$socket"
while [ "${1:-}" = --bind ]; do
  [ $# -ge 3 ] || usage
  bind "$2" "$3"
  shift 3
done
mount -t proc proc "$root/proc"
mount -t tmpfs -o mode=755 dev "$root/dev"
for node in null zero random urandom; do
  : >"$root/dev/$node"
  mount --bind "/dev/$node" "$root/dev/$node"
done

variables=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  case $1 in *=*) variables+=("$1") ;; *) usage ;; esac
  shift
done
[ $# -ge 2 ] || usage
shift
exec env -i DISPLAY=":$number" HOME=/tmp XDG_RUNTIME_DIR=/tmp/runtime PATH=/usr/bin:/bin LANG=C.UTF-8 "${variables[@]}" \
  "$(command -v chroot)" "$root" "$@"
