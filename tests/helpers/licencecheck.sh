# Sourced by the package tests, which define fail().
# faces_licence_travels LICENCE PROGRAM: LICENCE (the fonts-licence.txt beside the program in the
# package) is the licence of the faces built in, and it can be read in PROGRAM too.
faces_licence_travels() {
  grep -q 'SIL OPEN FONT LICENSE Version 1.1' "$1" && grep -q 'Copyright (c) 2012 Red Hat' "$1" \
    || fail "fonts-licence.txt is not the faces' licence"
  grep -qF "$(tail -n 1 "$1")" "$2" && grep -qF 'Reserved Font Name Liberation' "$2" \
    || fail "the faces' licence cannot be read in the program"
}
