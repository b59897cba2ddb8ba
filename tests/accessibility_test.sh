#!/usr/bin/env bash
# Runs accessibility_test.py on a session bus and an X display of its own, in a runtime folder
# of its own: the accessibility bus puts its socket there (else at one fixed place in the home
# folder), so two runs at once never meet. Usage: accessibility_test.sh ORVALET
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
# The system's Python, where Debian installs python3-pyatspi.
dbus-run-session -- "$here/../tools/with-display.sh" /usr/bin/python3 "$here/accessibility_test.py" "$@"
