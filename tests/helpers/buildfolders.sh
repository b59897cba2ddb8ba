# Sourced by the package tests, which define fail().
# names_no_build_folder FILE...: no file a player downloads names a folder of the machine that
# built it: the clone, the static Qt's folder in the cache or its work folder there
# (qt6-base-build, qt6-base-linux-build), or a cache folder still being made (.partial). Qt writes
# its prefix and its source files' names into its libraries, and so into the program.
names_no_build_folder() {
  local top cache file word
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  cache=${ORVALET_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvalet}
  for file in "$@"; do
    for word in "$top/" "$cache/qt6" qt6-base-build qt6-base-linux-build .partial; do
      ! grep -qaF -e "$word" "$file" \
        || fail "${file##*/} names a build folder ($word): $(strings -a "$file" | grep -F -e "$word" | head -n 3)"
    done
  done
}
