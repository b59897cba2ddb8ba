#!/usr/bin/env bash
# Installs what building and testing the launcher needs, where it is missing (Debian 12).
# Usage: install-deps.sh [PACKAGE...]   (packages a script needs beyond these, e.g. the bench's)
set -euo pipefail

packages=(cmake g++ make qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core fonts-liberation
          xvfb xauth xdotool x11-utils desktop-file-utils x11-apps netpbm
          wine wine64 wine32:i386 gcc-mingw-w64-i686 g++-mingw-w64-i686
          g++-mingw-w64-x86-64-posix ninja-build xz-utils libfontconfig-dev)
# A save stopped at a chosen step (tst_faults); a Latin-1 locale made for Wine (tst_wineroad).
packages+=(strace locales)
# A drive that ignores letter case, as FAT game drives do (tst_faults): a FAT image through FUSE.
packages+=(fusefat dosfstools)
# Two monitors on one X server, with and without a window manager (tst_endtoend_two_monitors).
packages+=(xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils openbox)
# The Linux release against a static Qt (tools/linux-qt.sh): the libraries it links from the
# system, the xcb-util ones as static archives, and AT-SPI's headers for the accessibility bridge.
packages+=(libxcb1-dev libx11-xcb-dev libxcb-cursor-dev libxcb-glx0-dev libxcb-icccm4-dev libxcb-image0-dev
           libxcb-keysyms1-dev libxcb-randr0-dev libxcb-render-util0-dev libxcb-shape0-dev libxcb-shm0-dev
           libxcb-sync-dev libxcb-util-dev libxcb-xfixes0-dev libxcb-xinerama0-dev libxcb-xinput-dev
           libxcb-xkb-dev libxcb-render0-dev libxkbcommon-dev libxkbcommon-x11-dev libfreetype-dev
           libdbus-1-dev libatspi2.0-dev zlib1g-dev libzstd-dev)
# Its linker, which lays the start's code out together (tools/linux-start-order.txt).
packages+=(lld)
# The faces built into the launcher (fonts-liberation2); a Japanese face of the system for the
# characters they lack (a game folder named in Japanese).
packages+=(fonts-liberation2 fonts-vlgothic fontconfig)
# The release's tests: a root of runtime packages run under chroot, and a screen reader's view
# of the windows on an AT-SPI bus.
packages+=(python3 util-linux dbus at-spi2-core python3-pyatspi binutils)
# A FAT drive, which ignores letter case and takes no owner or mode: a FUSE image of one.
packages+=(fusefat dosfstools)
# Drives that keep no owners, and a dual-boot NTFS drive read-only, then writable (tst_faults).
packages+=(ntfs-3g exfat-fuse exfatprogs)
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# 32-bit Wine: the i386 architecture must be known before the package lists are read.
add_i386=
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  add_i386=1
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages; install them with: ${add_i386:+sudo dpkg --add-architecture i386 && }sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
[ -z "$add_i386" ] || dpkg --add-architecture i386
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
