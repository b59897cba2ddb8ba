# Sourced by tests/roads/roots/noqt_root.sh and tests/roads/roots/wine_sid_root.sh: a root made of Debian packages.
# debroot_unpack ROOT DEBS_FOLDER FILE...: ROOT made afresh from the .debs FILE... in
# DEBS_FOLDER, unpacked with dpkg-deb (no package script runs), with the mount points that
# tests/helpers/enterroot.sh needs.
debroot_unpack() {
  local root=$1 debs=$2 file top_dir
  shift 2
  rm -rf "$root"
  mkdir -p "$root"
  for file in "$@"; do
    dpkg-deb -x "$debs/$file" "$root"
  done
  # Newer suites ship their files under /usr only (the merged /usr of their base system) and
  # leave the top links (/lib64, where the program's loader is named) to a package script:
  # made here as that script makes them.
  for top_dir in bin sbin lib lib64; do
    [ -e "$root/$top_dir" ] || [ ! -d "$root/usr/$top_dir" ] || ln -s "usr/$top_dir" "$root/$top_dir"
  done
  mkdir -p "$root/proc" "$root/dev" "$root/tmp"
}
