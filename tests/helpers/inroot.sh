#!/bin/sh
# Stands as zelk-orvalet in a game folder and runs the launcher NOQT_LAUNCHER there, inside the
# root without Qt that tests/roads/roots/noqt_root.sh makes (NOQT_ROOT), entered by NOQT_ENTERROOT
# (tests/helpers/enterroot.sh: a copy of this script in a game folder cannot find it beside
# itself): under chroot, in private mount and network namespaces, so the display is reached
# only through the X server's socket and nothing of the machine's own libraries can be found.
# The game folder is bound in at its own path, the launcher over this script; the exit status
# is the launcher's.
set -eu
game=$(cd "$(dirname "$0")" && pwd)
exec "$NOQT_ENTERROOT" "$NOQT_ROOT" --fresh-tmp --bind "$game" "$game" --bind "$NOQT_LAUNCHER" "$game/zelk-orvalet" \
  STANDIN_LINGER_MS="${STANDIN_LINGER_MS:-4000}" -- "$game/zelk-orvalet"
