# Sourced by the scripts that look for windows on an X display.
#
# xsearch ARG...: the ids `xdotool search ARG...` finds, one a line, and status 0 even when none
# matches. A window that goes away while xdotool walks the tree makes it die on the X error
# with nothing printed, which looks like "no such window": such a walk is asked again, and
# only a walk without an error counts. Status 2 if no walk ends cleanly within about 10 s.
xsearch() {
  local out errors
  errors=$(mktemp)
  for _ in $(seq 100); do
    out=$(xdotool search "$@" 2>"$errors") || true
    if [ ! -s "$errors" ]; then
      rm -f "$errors"
      [ -z "$out" ] || printf '%s\n' "$out"
      return 0
    fi
    sleep 0.1
  done
  cat "$errors" >&2
  rm -f "$errors"
  return 2
}

# xstack: the top-level windows from the top of the stack down, one id a line in decimal, as
# xdotool prints them; asked again as xsearch is when a window goes away meanwhile.
xstack() {
  local out errors
  errors=$(mktemp)
  for _ in $(seq 100); do
    out=$(xwininfo -root -children 2>"$errors") || true
    if [ ! -s "$errors" ]; then
      rm -f "$errors"
      sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' <<<"$out" | while read -r id; do echo $((id)); done
      return 0
    fi
    sleep 0.1
  done
  cat "$errors" >&2
  rm -f "$errors"
  return 2
}
