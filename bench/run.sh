#!/usr/bin/env bash
# Measures the launcher, the development build and the release side by side, beside its peers,
# all in one run on an X server and a session bus of their own, and checks the targets; exits
# non-zero when one is missed. The case is a player's desktop: a session bus (without one,
# libdbus's search for it at start is counted), the accessibility bus running, accessibility
# switched off (IsEnabled false, set here; the bus keeps its settings in memory, so neither the
# machine's desktop settings are read nor changed), on an X server with only its built-in fonts,
# the stricter peer for xmessage. Beside it: the first start after boot (the page cache dropped
# before each start; root only), the Windows build under Wine beside a plain message box program,
# the first start from a slow drive (a loop device of the bench's own read at a USB stick's
# speed; root only), the counts of each start's work that the host's speed does not change
# (bench/xcount), and, not for the targets, xmessage on the server's default font path and in
# the C locale, and the launcher with accessibility switched on and a client listening.
# Usage: bench/run.sh [ROUNDS]     (25 interleaved rounds by default)
# The rounds' figures stay in build-release/bench-results/; the plot goes to docs/bench-startup.png.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-release"
results="$build/bench-results"

if [ "${1:-}" != --on-display ]; then
  rounds=${1:-25}
  "$top/tools/install-deps.sh" libx11-dev libxtst-dev libxdamage-dev x11-utils zenity gnuplot-nox e2fsprogs
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DORVALET_BENCH=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
  "$top/tools/build-linux-release.sh" >/dev/null
  # The Windows build, for the rounds under Wine (a folder configured before keeps its options).
  if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    "$top/tools/build-windows.sh" >/dev/null
  fi
  rm -rf "$results"
  mkdir -p "$results"
  # A runtime folder of the run's own: the accessibility bus puts its socket there, not in a
  # fixed folder under the home that a second bench or a desktop would share.
  runtime=$(mktemp -d)
  status=0
  env XDG_RUNTIME_DIR="$runtime" GSETTINGS_BACKEND=memory dbus-run-session -- \
    "$top/tools/with-display.sh" --font-path built-ins "$0" --on-display "$rounds" || status=$?
  rm -rf "$runtime"
  exit "$status"
fi
rounds=$2
probe="$build/bench/xprobe"
# The accessibility bus runs on a desktop from its first GTK program on (here zenity would start
# it in the first round): started before the rounds, every round measures the same desktop.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
a11y() { # true|false: org.a11y.Status.IsEnabled, as a screen reader sets it, then read back
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:"$1" >/dev/null
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Get \
    string:org.a11y.Status string:IsEnabled | grep -q "boolean $1" \
    || { echo "the accessibility bus does not read IsEnabled $1" >&2; exit 1; }
}
a11y false

scratch=$(mktemp -d)
busy=()
prefix="$build/bench-wineprefix"
wine_end() { [ -e "$prefix" ] && "$top/tests/roads/wine/wine_prefix.sh" end "$prefix" || true; }
usb_dev= usb_cg=
usb_end() { # the slow drive's mount, loop device and cgroup, where the run made them
  if [ -n "$usb_dev" ]; then
    mountpoint -q "$scratch/usb" && umount "$scratch/usb"
    losetup -d "$usb_dev" || true
    usb_dev=
  fi
  if [ -n "$usb_cg" ]; then rmdir "$usb_cg" || true; usb_cg=; fi
  rm -f "$build/bench-usb.img"
}
trap '[ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true; wine_end; usb_end; rm -rf "$scratch"' EXIT
# A second X server with its default font path, for xmessage beside the one on built-in fonts.
mkfifo "$scratch/fp-ready"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$scratch/fp-ready" 2>"$scratch/fp-xvfb.log" &
busy+=($!)
read -r -t 30 fp_number <"$scratch/fp-ready" || { echo "the second Xvfb did not start" >&2; exit 1; }
game="$scratch/game"
"$top/tools/stage-game.sh" --standin "$build/bench/stamp" "$build" "$game"
# The release, linked against a static Qt, in a game folder of its own.
rgame="$scratch/release game"
"$top/tools/stage-game.sh" --standin "$build/bench/stamp" --launcher "$top/build/linux/deploy/zelk-orvalet" "$build" "$rgame"
# The Wine road: the same launcher with Windows stand-ins, in a prefix of the bench's own.
wgame="$scratch/wine game"
if [ -f "$build/pestandin.exe" ]; then
  "$top/tools/stage-game.sh" --standin "$build/pestandin.exe" "$build" "$wgame"
  printf 'Win 2000/NT/XP\r\n' > "$wgame/winver.zlk"
fi
nt() { printf 'Win 2000/NT/XP\r\n' | tee "$game/winver.zlk" > "$rgame/winver.zlk"; }
# Every program written back first, as an installed one is: a program file still dirty in the
# page cache counts as that program's own private dirty memory.
sync

title="Start Zelk MP with minimizer?"

# Each measurement appends one line a round to its file, "nan" when it failed, so that line N
# of every file is round N and differences can be paired.
map() { # name command...: exec -> mapped, exec -> drawn, Rss, Private_Dirty, kB read from disk,
       # then at the map the minor faults and CPU ms of the program and the processes below it
  local name=$1; shift
  "$probe" map "$@" >> "$results/$name" 2>/dev/null || echo "nan nan nan nan nan nan nan" >> "$results/$name"
}
cold_map() { # the same, the page cache dropped just before the start
  local name=$1; shift
  XPROBE_COLD=1 "$probe" map "$@" >> "$results/$name" 2>/dev/null || echo "nan nan nan nan nan nan nan" >> "$results/$name"
}
# One click on "Yes" in the launcher of a game folder and the stages that follow, in ms:
# Yes -> minimizer, minimizer -> game, game -> the launcher's window gone, game -> its process
# ended. Usage: launch FILE STAMPS FOLDER [NAME=VALUE...]; STAMPS FOLDER NAME prints a
# stand-in's start in microseconds.
launch() {
  local file=$1 stamps=$2 folder=$3; shift 3
  rm -f "$folder/standins.log"
  local out clicked gone ended status minimizer game_at
  out=$(env "$@" "$probe" launch 63 24 "$folder/zelk-orvalet" 2>/dev/null) ||
    { echo "nan nan nan nan" >> "$results/$file"; return 0; }
  read -r clicked gone ended status <<<"$out"
  minimizer=$("$stamps" "$folder" DATA_2.zlk)
  game_at=$("$stamps" "$folder" VEVEDA.exe)
  awk -v c="$clicked" -v m="${minimizer:-nan}" -v g="${game_at:-nan}" -v w="$gone" -v e="$ended" -v s="$status" 'BEGIN{
    if (m=="nan" || g=="nan" || s!=0) { print "nan nan nan nan"; exit }
    printf "%.3f %.3f %.3f %.3f\n", (m-c)/1000, (g-m)/1000, (w-g)/1000, (e-g)/1000 }' >> "$results/$file"
}
native_stamp() { awk -v n="$2" '$1==n {print $2}' "$1/standins.log" 2>/dev/null; }
# The Windows stand-in's line: "NAME ... stamp=MS ...", in milliseconds.
pe_stamp() {
  awk -v n="$2" '$1==n { for (i = 2; i <= NF; i++) if (sub("^stamp=", "", $i)) printf "%.0f\n", $i * 1000 }' \
    "$1/standins.log" 2>/dev/null
}

echo "Measuring $rounds rounds on $(nproc) cores (load $(cut -d' ' -f1-3 /proc/loadavg))..." >&2
for _ in $(seq "$rounds"); do
  nt; map prompt "$game/zelk-orvalet"
  rm -f "$game/winver.zlk"; map firstrun "$game/zelk-orvalet"; nt
  map release "$rgame/zelk-orvalet"
  rm -f "$rgame/winver.zlk"; map release_firstrun "$rgame/zelk-orvalet"; nt
  map bareqt "$build/bench/bareqt"
  map buttonsqt "$build/bench/buttonsqt"
  map xmessage xmessage -buttons Yes,No "$title"
  DISPLAY=":$fp_number" map xmessage_fp xmessage -buttons Yes,No "$title"
  # The built-in fonts lack the charsets a UTF-8 locale asks xmessage for; in C it asks for none.
  LC_ALL=C map xmessage_c xmessage -buttons Yes,No "$title"
  map zenity zenity --question --text "$title"
  map rawx "$build/bench/rawx"
  "$probe" help 303 6 "$game/zelk-orvalet" >> "$results/help" 2>/dev/null || echo "nan nan" >> "$results/help"
  launch launch_idle native_stamp "$game"
  echo -n "." >&2
done
# The first start after boot, in rounds of their own: the page cache dropped just before each
# start of the release and of xmessage, alternating. Root alone can drop it; it is the whole
# machine's cache, so these rounds are fewer.
cold_rounds=$(( rounds / 5 > 5 ? rounds / 5 : 5 ))
if [ -w /proc/sys/vm/drop_caches ]; then
  for _ in $(seq "$cold_rounds"); do
    nt; cold_map release_cold "$rgame/zelk-orvalet"
    cold_map xmessage_cold xmessage -buttons Yes,No "$title"
    echo -n "c" >&2
  done
else
  echo "no cold rounds: only root can drop the page cache" >&2
fi
: >> "$results/release_cold"; : >> "$results/xmessage_cold"
# The first start from a slow drive: the release's game folder on a loop device of the bench's
# own (ext4 in an image in the build folder) with a USB stick's read-ahead of 128 kB, read at
# 20 MB/s by the measured program alone (a blkio throttle on that device for a cgroup the
# program starts in); xmessage from the system disk, as a player has it. Then the same drive
# with no read-ahead, where each fault reads its own pages: what the start touches of the file.
# The eighth figure of each line is what was read from that drive, in kB.
usb_setup() {
  [ -w /proc/sys/vm/drop_caches ] || return 1
  local img="$build/bench-usb.img" cgroot=
  if [ -d /sys/fs/cgroup/blkio ] && [ -e /sys/fs/cgroup/blkio/blkio.throttle.read_bps_device ]; then
    cgroot=/sys/fs/cgroup/blkio
  elif grep -qw io /sys/fs/cgroup/cgroup.subtree_control 2>/dev/null; then
    cgroot=/sys/fs/cgroup
  else
    return 1
  fi
  rm -f "$img"
  truncate -s 64M "$img" && mkfs.ext4 -q -F "$img" || return 1
  # Direct I/O: the image's own pages in the system disk's cache would stand in for the drive.
  usb_dev=$(losetup -f --show --direct-io=on "$img") || return 1
  mkdir -p "$scratch/usb"
  mount -t ext4 "$usb_dev" "$scratch/usb" || return 1
  "$top/tools/stage-game.sh" --standin "$build/bench/stamp" --launcher "$top/build/linux/deploy/zelk-orvalet" "$build" "$scratch/usb/game"
  printf 'Win 2000/NT/XP\r\n' > "$scratch/usb/game/winver.zlk"
  sync
  usb_block=/sys/block/${usb_dev#/dev/}
  usb_cg=$cgroot/orvalet-bench-$$
  mkdir "$usb_cg" || { usb_cg=; return 1; }
  if [ "$cgroot" = /sys/fs/cgroup/blkio ]; then
    echo "$(cat "$usb_block/dev") 20971520" > "$usb_cg/blkio.throttle.read_bps_device"
  else
    echo "$(cat "$usb_block/dev") rbps=20971520" > "$usb_cg/io.max"
  fi
}
usb_map() { # name read-ahead-kB command...: cold_map's figures, then kB read from the drive
  local name=$1 ahead=$2 before after out; shift 2
  echo "$ahead" > "$usb_block/queue/read_ahead_kb"
  before=$(awk '{print $3}' "$usb_block/stat")
  out=$(XPROBE_COLD=1 sh -c 'echo $$ > "$1/cgroup.procs" && shift && exec "$@"' sh "$usb_cg" "$probe" map "$@" 2>/dev/null) \
    || out="nan nan nan nan nan nan nan"
  after=$(awk '{print $3}' "$usb_block/stat")
  echo "$out $(( (after - before) / 2 ))" >> "$results/$name"
}
if usb_setup; then
  for _ in $(seq "$cold_rounds"); do
    usb_map release_usb 128 "$scratch/usb/game/zelk-orvalet"
    cold_map xmessage_usb xmessage -buttons Yes,No "$title"
    usb_map release_touched 0 "$scratch/usb/game/zelk-orvalet"
    echo -n "u" >&2
  done
  usb_end
else
  echo "no slow-drive rounds: they need root, a loop device and a blkio (cgroup v1) or io (cgroup v2) controller" >&2
  usb_end
fi
: >> "$results/release_usb"; : >> "$results/xmessage_usb"; : >> "$results/release_touched"
# What each start does up to its first window, in counts the host's speed does not change
# (bench/xcount: system calls, minor faults and X round trips up to the map and to the first
# frame, the program file's and all files' pages mapped then), three rounds each.
for _ in 1 2 3; do
  nt
  for c in "release:$rgame/zelk-orvalet" "xmessage:xmessage" "xmessage_c:xmessage" "rawx:$build/bench/rawx"; do
    name=${c%%:*} program=${c#*:} args=()
    [ "$program" = xmessage ] && args=(-buttons Yes,No "$title")
    if [ "$name" = xmessage_c ]; then
      LC_ALL=C "$build/bench/xcount" "$program" "${args[@]}" >> "$results/counts_$name" 2>/dev/null || echo "nan nan nan nan nan nan nan nan nan" >> "$results/counts_$name"
    else
      "$build/bench/xcount" "$program" "${args[@]}" >> "$results/counts_$name" 2>/dev/null || echo "nan nan nan nan nan nan nan nan nan" >> "$results/counts_$name"
    fi
  done
  echo -n "n" >&2
done
# Accessibility switched on, with a client listening as a screen reader does: the release and
# the development build beside xmessage, in rounds of their own.
a11y true
/usr/bin/python3 "$top/bench/a11yclient.py" >"$scratch/a11yclient.out" 2>/dev/null &
client=$!
busy+=($client)
for _ in $(seq 100); do grep -q listening "$scratch/a11yclient.out" && break; sleep 0.1; done
grep -q listening "$scratch/a11yclient.out" || { echo "the listening client did not start" >&2; exit 1; }
for _ in $(seq "$rounds"); do
  nt; map release_a11y "$rgame/zelk-orvalet"
  map prompt_a11y "$game/zelk-orvalet"
  map xmessage_a11y xmessage -buttons Yes,No "$title"
  echo -n "a" >&2
done
kill "$client" 2>/dev/null || true
a11y false
# Through Wine, with the Windows stand-ins; there the steps count from the program seen running.
if [ -d "$wgame" ] && command -v wine >/dev/null && "$top/tests/roads/wine/wine_prefix.sh" make "$prefix" >/dev/null; then
  for _ in $(seq "$rounds"); do
    launch launch_wine pe_stamp "$wgame" WINEPREFIX="$prefix" WINEDEBUG=-all STANDIN_LINGER_MS=3000
    echo -n "w" >&2
  done
  wine_end
else
  echo "no Wine road: Wine or the Windows stand-in (MinGW i686) is missing" >&2
fi
: >> "$results/launch_wine"
# The Windows build's prompt under Wine beside a plain MinGW program that asks the same in a
# system message box, alternating, in a warm prefix whose wineserver stays up between them
# (wineserver -p), as on a player's desktop after the first Windows program.
wexe="$top/build/windows/deploy/orvalet.exe"
if [ -f "$wexe" ] && [ -f "$build/msgbox.exe" ] && command -v wine >/dev/null \
   && "$top/tests/roads/wine/wine_prefix.sh" make "$prefix" >/dev/null; then
  xgame="$scratch/windows game"
  "$top/tools/stage-game.sh" --standin "$build/pestandin.exe" --launcher "$wexe" "$build" "$xgame"
  mv "$xgame/zelk-orvalet" "$xgame/orvalet.exe"
  printf 'Win 2000/NT/XP\r\n' > "$xgame/winver.zlk"
  # The faults and CPU count the program's own Wine process too, which leaves the tree.
  wine_map() { local name=$1 also=$2; shift 2; WINEPREFIX="$prefix" WINEDEBUG=-all XPROBE_ALSO=$also map "$name" "$@"; }
  WINEPREFIX="$prefix" timeout 30 wineserver -p
  # One of each first, not counted: the prefix's files read once, as a warm desktop has them.
  WINEPREFIX="$prefix" WINEDEBUG=-all timeout 30 "$probe" map wine "$xgame/orvalet.exe" >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" WINEDEBUG=-all timeout 30 "$probe" map wine "$build/msgbox.exe" >/dev/null 2>&1 || true
  for _ in $(seq "$rounds"); do
    wine_map windows_prompt orvalet.exe timeout 30 wine "$xgame/orvalet.exe"
    wine_map windows_msgbox msgbox.exe timeout 30 wine "$build/msgbox.exe"
    echo -n "W" >&2
  done
  wine_end
else
  echo "no Windows rounds: Wine, the Windows build (tools/build-windows.sh) or the bench's msgbox.exe (MinGW x86_64) is missing" >&2
fi
: >> "$results/windows_prompt"; : >> "$results/windows_msgbox"

spinners=()
for _ in $(seq "$(nproc)"); do sh -c 'while :; do :; done' & spinners+=($!); done
busy+=("${spinners[@]}")
for _ in $(seq "$rounds"); do launch launch_busy native_stamp "$game"; echo -n "." >&2; done
kill "${spinners[@]}" 2>/dev/null || true
echo >&2

col() { awk -v c="$2" '{print $c}' "$results/$1"; }               # file column
paired() { paste -d' ' <(col "$1" "$2") <(col "$3" "$4") | awk '{ # per round: A minus B
  print ($1=="nan" || $2=="nan") ? "nan" : $1 - $2 }'; }
quartiles() { grep -v nan | sort -g | awk '{v[NR]=$1}
  function q(p,  h, l) { h = (NR - 1) * p + 1; l = int(h); return l >= NR ? v[NR] : v[l] + (h - l) * (v[l + 1] - v[l]) }
  END { if (NR == 0) print "nan nan nan nan nan"; else printf "%.2f %.2f %.2f %.2f %.2f\n", q(0.5), q(0.25), q(0.75), v[NR], v[1] }'; }

# row LABEL VAR < numbers: prints median, quartiles and max; sets VAR_med, VAR_q1, VAR_q3, VAR_max, VAR_min
row() {
  local med q1 q3 max min; read -r med q1 q3 max min <<<"$(quartiles)"
  printf '%-44s %9s %9s %9s %9s\n' "$1" "$med" "$q1" "$q3" "$max"
  eval "$2_med=$med $2_q1=$q1 $2_q3=$q3 $2_max=$max $2_min=$min"
}
printf '%-44s %9s %9s %9s %9s\n' "figure (one line a program, $rounds rounds)" median q1 q3 max
names=(prompt firstrun release release_firstrun bareqt buttonsqt xmessage xmessage_fp xmessage_c zenity rawx
       release_a11y prompt_a11y xmessage_a11y)
labels=("launcher prompt" "launcher first-run box" "release prompt" "release first-run box" "bare Qt window"
        "Qt window, two buttons" "xmessage" "xmessage, default font path" "xmessage, C locale" "zenity --question" "raw Xlib window"
        "release prompt, a11y on + client" "launcher prompt, a11y on + client" "xmessage, a11y rounds")
short=("dev prompt" "dev first run" "release prompt" "release first run" "bare Qt" "Qt, 2 buttons" "xmessage"
       "xmessage, default fp" "xmessage, C" "zenity" "raw Xlib" "release, a11y on" "dev, a11y on" "xmessage, a11y rounds")
for i in "${!names[@]}"; do row "exec -> mapped ms: ${labels[$i]}" "map_${names[$i]}" < <(col "${names[$i]}" 1); done
for i in "${!names[@]}"; do row "exec -> drawn ms: ${labels[$i]}" "drawn_${names[$i]}" < <(col "${names[$i]}" 2); done
for i in "${!names[@]}"; do row "private dirty kB: ${labels[$i]}" "dirty_${names[$i]}" < <(col "${names[$i]}" 4); done
for i in "${!names[@]}"; do row "Rss kB: ${labels[$i]}" "rss_${names[$i]}" < <(col "${names[$i]}" 3); done
row "exec -> mapped ms, cold: release prompt" map_release_cold < <(col release_cold 1)
row "exec -> mapped ms, cold: xmessage" map_xmessage_cold < <(col xmessage_cold 1)
row "exec -> drawn ms, cold: release prompt" drawn_release_cold < <(col release_cold 2)
row "exec -> drawn ms, cold: xmessage" drawn_xmessage_cold < <(col xmessage_cold 2)
row "kB read from disk, cold: release prompt" read_release_cold < <(col release_cold 5)
row "kB read from disk, cold: xmessage" read_xmessage_cold < <(col xmessage_cold 5)
row "exec -> mapped ms, slow drive: release prompt" map_release_usb < <(col release_usb 1)
row "exec -> drawn ms, slow drive: release prompt" drawn_release_usb < <(col release_usb 2)
row "exec -> drawn ms, cold, system disk: xmessage" drawn_xmessage_usb < <(col xmessage_usb 2)
row "kB read from the slow drive: release prompt" read_release_usb < <(col release_usb 8)
row "kB the start touches of the release's file" touched_release < <(col release_touched 8)
row "exec -> drawn ms, no read-ahead: release prompt" drawn_release_touched < <(col release_touched 2)
countlabels=("syscalls to the map" "minor faults to the map" "X round trips to the map" "X requests before the map"
             "syscalls to the first frame" "minor faults to the first frame" "X round trips to the first frame"
             "program file kB mapped at the frame" "all files kB mapped at the frame")
countvars=(sys_map flt_map rt_map req_map sys_frame flt_frame rt_frame exe_kb files_kb)
for name in release xmessage xmessage_c rawx; do
  for i in "${!countvars[@]}"; do
    row "counts, $name: ${countlabels[$i]}" "${countvars[$i]}_$name" < <(col "counts_$name" $((i + 1)))
  done
done
row "exec -> mapped ms, Wine: Windows prompt" map_windows_prompt < <(col windows_prompt 1)
row "exec -> mapped ms, Wine: MessageBoxW program" map_windows_msgbox < <(col windows_msgbox 1)
row "exec -> drawn ms, Wine: Windows prompt" drawn_windows_prompt < <(col windows_prompt 2)
row "exec -> drawn ms, Wine: MessageBoxW program" drawn_windows_msgbox < <(col windows_msgbox 2)
row "minor faults to the map, Wine: Windows prompt" flt_windows_prompt < <(col windows_prompt 6)
row "minor faults to the map, Wine: MessageBoxW" flt_windows_msgbox < <(col windows_msgbox 6)
row "CPU ms to the map, Wine: Windows prompt" cpu_windows_prompt < <(col windows_prompt 7)
row "CPU ms to the map, Wine: MessageBoxW program" cpu_windows_msgbox < <(col windows_msgbox 7)
row 'ms: "?" -> help dialog mapped' help_map < <(col help 1)
row 'ms: "?" -> help dialog drawn' help_drawn < <(col help 2)
row 'ms: "Yes" -> minimizer started (idle)' yes_idle < <(col launch_idle 1)
row 'ms: minimizer -> game (idle)' game_idle < <(col launch_idle 2)
row 'ms: game -> launcher window gone (idle)' gone_idle < <(col launch_idle 3)
row 'ms: game -> launcher process ended (idle)' ended_idle < <(col launch_idle 4)
row 'ms: "Yes" -> minimizer started (busy)' yes_busy < <(col launch_busy 1)
row 'ms: minimizer -> game (busy)' game_busy < <(col launch_busy 2)
row 'ms: game -> launcher window gone (busy)' gone_busy < <(col launch_busy 3)
row 'ms: game -> launcher process ended (busy)' ended_busy < <(col launch_busy 4)
row 'ms, Wine: "Yes" -> minimizer running' wine_yes < <(col launch_wine 1)
row 'ms, Wine: minimizer -> game' wine_game < <(col launch_wine 2)
row 'ms, Wine: game -> launcher window gone' wine_gone < <(col launch_wine 3)
row 'ms, Wine: game -> launcher process ended' wine_ended < <(col launch_wine 4)

echo
printf '%-44s %9s %9s %9s\n' "paired difference, per round (A - B)" median q1 q3
diffrow() { local med q1 q3 max min; read -r med q1 q3 max min <<<"$(paired "$2" "$3" "$4" "$5" | quartiles)"
  printf '%-44s %9s %9s %9s\n' "$1" "$med" "$q1" "$q3"; }
diffrow "mapped ms: prompt - two buttons"  prompt 1 buttonsqt 1
diffrow "mapped ms: prompt - xmessage"     prompt 1 xmessage 1
diffrow "drawn ms: prompt - two buttons"   prompt 2 buttonsqt 2
diffrow "drawn ms: prompt - xmessage"      prompt 2 xmessage 2
diffrow "drawn - mapped ms: prompt"        prompt 2 prompt 1
diffrow "drawn - mapped ms: xmessage"      xmessage 2 xmessage 1
diffrow "mapped ms: first-run box - prompt" firstrun 1 prompt 1
diffrow "drawn ms: first-run box - prompt"  firstrun 2 prompt 2
diffrow "private dirty kB: prompt - two buttons" prompt 4 buttonsqt 4
diffrow "mapped ms: release - xmessage"     release 1 xmessage 1
diffrow "drawn ms: release - xmessage"      release 2 xmessage 2
diffrow "drawn - mapped ms: release"        release 2 release 1
diffrow "drawn ms: release - prompt"        release 2 prompt 2
diffrow "drawn ms: release first-run box - release" release_firstrun 2 release 2
diffrow "private dirty kB: release - two buttons" release 4 buttonsqt 4
diffrow "drawn ms: xmessage default fonts - built-ins" xmessage_fp 2 xmessage 2
diffrow "mapped ms, cold: release - xmessage" release_cold 1 xmessage_cold 1
diffrow "drawn ms, cold: release - xmessage"  release_cold 2 xmessage_cold 2
diffrow "drawn ms, C locale: release - xmessage" release 2 xmessage_c 2
diffrow "drawn ms, slow drive: release - xmessage cold" release_usb 2 xmessage_usb 2
diffrow "mapped ms, Wine: prompt - MessageBoxW" windows_prompt 1 windows_msgbox 1
diffrow "mapped ms: release a11y on - xmessage"  release_a11y 1 xmessage_a11y 1
diffrow "drawn ms: release a11y on - xmessage"   release_a11y 2 xmessage_a11y 2

# The plot's data: one line a program, mapped and drawn with their quartiles.
for i in "${!names[@]}"; do
  printf '"%s"' "${short[$i]}"
  for v in map drawn; do for s in med q1 q3; do f=${v}_${names[$i]}_$s; printf ' %s' "${!f}"; done; done
  echo
done > "$results/startup.dat"
if command -v gnuplot >/dev/null; then
  "$top/bench/plot.sh" "$results/startup.dat" "$top/docs/bench-startup.png" \
    "$rounds rounds, $(nproc) cores; session bus, accessibility bus up, accessibility off unless named; Xvfb -fp built-ins"
fi

misses=0
check() { # label value op limit
  local ok; ok=$(awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN{ if (v=="nan") {print 0; exit}
    print (op=="<=" ? v<=l : v>=l) }')
  printf '%-56s %9s %s %-7s %s\n' "$1" "$2" "$3" "$4" "$([ "$ok" = 1 ] && echo ok || echo MISSED)"
  [ "$ok" = 1 ] || misses=$((misses + 1))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (a=="nan"||b=="nan"||b==0) print "nan"; else printf "%.3f", a/b }'; }
late() { awk -v m="$1" 'BEGIN{ if (m=="nan") print "nan"; else printf "%.2f", m - 2000 }'; }
better() { awk -v a="$1" -v b="$2" 'BEGIN{ if (a=="nan"||b=="nan") print "nan"; else print (a<b ? a : b) }'; }
echo
# Drawn is the release's target; the development build sits at the floor of a shared Qt.
check "release prompt drawn / xmessage drawn"          "$(ratio "$drawn_release_med" "$drawn_xmessage_med")" "<=" 0.50
check "release prompt mapped / xmessage mapped"        "$(ratio "$map_release_med" "$map_xmessage_med")" "<=" 0.40
check "cold: release prompt drawn / xmessage drawn"    "$(ratio "$drawn_release_cold_med" "$drawn_xmessage_cold_med")" "<=" 0.90
check "cold: release prompt mapped / xmessage mapped"  "$(ratio "$map_release_cold_med" "$map_xmessage_cold_med")" "<=" 0.80
check "cold: kB the release reads from disk"           "$read_release_cold_med" "<=" 8192
check "slow drive: release drawn / xmessage cold drawn"  "$(ratio "$drawn_release_usb_med" "$drawn_xmessage_usb_med")" "<=" 3
check "slow drive: kB the release reads from it"       "$read_release_usb_med" "<=" 2048
# The release's start work in counts: two thirds of 548 each (docs/performance.md).
check "counts: release syscalls to the first frame"    "$sys_frame_release_med" "<=" 365
check "counts: release minor faults to the first frame" "$flt_frame_release_med" "<=" 365
check "Wine: Windows prompt mapped / MessageBoxW mapped" "$(ratio "$map_windows_prompt_med" "$map_windows_msgbox_med")" "<=" 1.05
check "release private dirty / Qt window with two buttons" "$(ratio "$dirty_release_med" "$dirty_buttonsqt_med")" "<=" 0.80
check "prompt mapped / Qt window with two buttons"     "$(ratio "$map_prompt_med" "$map_buttonsqt_med")" "<=" 1.02
check "first-run box drawn / prompt drawn"             "$(ratio "$drawn_firstrun_med" "$drawn_prompt_med")" "<=" 1.10
check "release first-run box drawn / release prompt drawn" "$(ratio "$drawn_release_firstrun_med" "$drawn_release_med")" "<=" 1.10
check '"?" -> help dialog mapped (ms)'                 "$help_map_med" "<=" 15
check '"?" -> help dialog drawn (ms)'                  "$help_drawn_med" "<=" 25
check "private dirty / Qt window with two buttons"     "$(ratio "$dirty_prompt_med" "$dirty_buttonsqt_med")" "<=" 1.05
check "private dirty / zenity"                         "$(ratio "$dirty_prompt_med" "$dirty_zenity_med")" "<=" 0.25
# The 2 s steps: minimizer -> game, and game -> the launcher's window gone, where the player
# sees the launcher end. "Never early" for the second is taken at the process's end: a new
# process's first instruction may come a few tenths of a millisecond after its start returned
# to the launcher (it waits for a core), so its stamp is no exact zero for the window.
check "minimizer -> game, earliest (ms late; never early)" "$(late "$(better "$game_idle_min" "$game_busy_min")")" ">=" 0
check "game -> launcher process ended, earliest (ms late; never early)" "$(late "$(better "$ended_idle_min" "$ended_busy_min")")" ">=" 0
for step in "game:minimizer -> game" "gone:game -> launcher window gone"; do
  v=${step%%:*} label=${step#*:}
  med=${v}_idle_med max_i=${v}_idle_max max_b=${v}_busy_max
  check "$label, idle median (ms late)"                "$(late "${!med}")" "<=" 1
  check "$label, idle max (ms late)"                   "$(late "${!max_i}")" "<=" 3
  check "$label, every core busy, max (ms late)"       "$(late "${!max_b}")" "<=" 20
done
check '"Yes" -> minimizer started, median idle (ms)'   "$yes_idle_med" "<=" 5
echo "not a target: development build prompt drawn / xmessage drawn $(ratio "$drawn_prompt_med" "$drawn_xmessage_med")," \
  "/ Qt window with two buttons $(ratio "$drawn_prompt_med" "$drawn_buttonsqt_med")"
echo "not a target: release prompt / xmessage on the default font path, mapped $(ratio "$map_release_med" "$map_xmessage_fp_med")," \
  "drawn $(ratio "$drawn_release_med" "$drawn_xmessage_fp_med")"
echo "not a target: release prompt / xmessage in the C locale, mapped $(ratio "$map_release_med" "$map_xmessage_c_med")," \
  "drawn $(ratio "$drawn_release_med" "$drawn_xmessage_c_med")"
echo "not a target: counts, release / xmessage to the first frame: syscalls $(ratio "$sys_frame_release_med" "$sys_frame_xmessage_med")," \
  "minor faults $(ratio "$flt_frame_release_med" "$flt_frame_xmessage_med"), X round trips to the map $(ratio "$rt_map_release_med" "$rt_map_xmessage_med")"
echo "not a target: Wine, Windows prompt / MessageBoxW program to the map (their processes, not wineserver):" \
  "minor faults $(ratio "$flt_windows_prompt_med" "$flt_windows_msgbox_med"), CPU $(ratio "$cpu_windows_prompt_med" "$cpu_windows_msgbox_med")"
echo "the host: raw Xlib window mapped in $map_rawx_med ms (its floor); xmessage drawn in $drawn_xmessage_med ms, in C $drawn_xmessage_c_med"
echo "not a target: accessibility on with a client listening, release prompt / xmessage in those rounds," \
  "mapped $(ratio "$map_release_a11y_med" "$map_xmessage_a11y_med"), drawn $(ratio "$drawn_release_a11y_med" "$drawn_xmessage_a11y_med")"
echo "not a target: game -> launcher process ended, idle median $(late "$ended_idle_med") ms late, idle max $(late "$ended_idle_max"), busy max $(late "$ended_busy_max")"
echo "not a target, the Wine road (steps count from the program seen running): Yes -> minimizer $wine_yes_med ms," \
  "minimizer -> game $wine_game_med, game -> window gone $wine_gone_med (medians)"
echo
[ "$misses" -eq 0 ] && echo "all targets met" || { echo "$misses target(s) missed"; exit 1; }
