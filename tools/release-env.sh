# Sourced by the release builds: what makes two builds of one commit byte-identical.
# The commit's own time stands for "now" (rcc writes it into resources, archives into entries);
# a tree that is not a git clone keeps a SOURCE_DATE_EPOCH given from outside.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct 2>/dev/null) \
    || { echo "${0##*/}: not a git clone; set SOURCE_DATE_EPOCH to the source's time" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH
# The clone's folder as "." in file names the compiler writes down.
release_prefix_map="-ffile-prefix-map=$top/=./"

# release_tar TARBALL DIR FILE...: a gzipped tar of FILEs in DIR with nothing of this machine
# or this moment in it: sorted, the commit's time, owner root, no name or time in gzip's header.
release_tar() {
  local tarball=$1 dir=$2
  shift 2
  tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
      --mode=u+rwX,go+rX,go-w --format=gnu -C "$dir" -cf - "$@" | gzip -9n >"$tarball"
  release_made "$tarball"
}

# release_made ARCHIVE: dates an archive just made like the commit, which tells it from one left
# in build/ by a build of another commit.
release_made() {
  touch -d "@$SOURCE_DATE_EPOCH" "$1"
}

# release_sums VERSION: build/SHA256SUMS, the sums of what a player downloads, under the names a
# download page gives them (the files' own, beside each other), so `sha256sum -c` works in a
# folder of downloads. Only the archives of VERSION that a build of this commit made (dated like
# it by release_made): the one just made, and the other system's where it was built too; never
# one of another version or commit that happens to lie in build/.
release_sums() {
  local version=$1 f
  for f in "$top/build/linux/orvalet-$version-linux-x86_64.tar.gz" "$top/build/windows/orvalet-$version-windows-x86_64.zip"; do
    if [ -f "$f" ] && [ "$(stat -c %Y "$f")" = "$SOURCE_DATE_EPOCH" ]; then
      echo "$(sha256sum <"$f" | cut -d' ' -f1)  ${f##*/}"
    fi
  done >"$top/build/SHA256SUMS"
}
