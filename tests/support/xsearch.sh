# Sourced by the scripts that look for windows on an X display.
#
# A window that goes away while a client walks the tree makes the client fail on the X error,
# with nothing or a part printed: xdotool dies with nothing printed, which looks like "no such
# window". Every walk is asked again until one ends without an error, and only that one counts.

# xclean COMMAND...: COMMAND's output from its first run with nothing on its error output;
# status 2 if none comes within about 10 s.
xclean() {
  local out errors
  errors=$(mktemp)
  for _ in $(seq 100); do
    out=$("$@" 2>"$errors") || true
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

# xsearch ARG...: the ids `xdotool search ARG...` finds, one a line, and status 0 even when
# none matches.
xsearch() { xclean xdotool search "$@"; }

# xstack: the top-level windows from the top of the stack down, one id a line in decimal, as
# xdotool prints them.
xstack() {
  local out id
  out=$(xclean xwininfo -root -children) || return 2
  sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' <<<"$out" | while read -r id; do echo $((id)); done
}

# xwait SECONDS ARG...: the ids `xdotool search ARG...` finds, once it finds any; status 1 when
# none has come within SECONDS.
xwait() {
  local tenths=$(($1 * 10)) found
  shift
  for _ in $(seq "$tenths"); do
    found=$(xsearch "$@") || true
    [ -n "$found" ] && { printf '%s\n' "$found"; return 0; }
    sleep 0.1
  done
  return 1
}
