#!/usr/bin/env bash
# Runs accessibility_test.py on a session bus and an X display of its own, in a runtime folder
# of its own: the accessibility bus puts its socket there (else at one fixed place in the home
# folder), so two runs at once never meet. Turning accessibility on is stored by the
# accessibility bus in the desktop's settings for good: here they are kept in memory (and any
# settings file goes to a folder of the run's own), and the test fails if the user's own
# settings database changed. Usage: accessibility_test.sh ORVALET
set -euo pipefail
tests=$(cd "$(dirname "$0")/../.." && pwd) # the tests' top: support/, helpers/
here=$(cd "$(dirname "$0")" && pwd)
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
user_db=${XDG_CONFIG_HOME:-$HOME/.config}/dconf/user
settings() { if [ -e "$user_db" ]; then sha256sum <"$user_db"; else echo absent; fi; }
before=$(settings)
export XDG_RUNTIME_DIR=$runtime GSETTINGS_BACKEND=memory XDG_CONFIG_HOME=$runtime/config
# The system's Python, where Debian installs python3-pyatspi.
status=0
dbus-run-session -- "$tests/../tools/with-display.sh" /usr/bin/python3 "$here/accessibility_test.py" "$@" || status=$?
if [ "$(settings)" != "$before" ]; then
  echo "FAIL: the run changed the user's desktop settings in $user_db"
  status=1
fi
exit "$status"
