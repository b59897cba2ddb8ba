#!/usr/bin/env bash
# Measures the launcher beside its peers, all in one run under Xvfb, and checks the targets.
# Usage: bench/run.sh [ROUNDS]     (20 interleaved rounds by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-20}

"$top/tools/install-deps.sh"
extra=()
for p in libx11-dev libxtst-dev x11-utils zenity; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || extra+=("$p")
done
if [ ${#extra[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages; install them with: sudo apt-get install -y ${extra[*]}" >&2; exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${extra[@]}" >/dev/null
fi

build="$top/build-release"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DORVALET_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
probe="$build/bench/xprobe"

scratch=$(mktemp -d)
display=:$(( 200 + $$ % 50 ))
Xvfb "$display" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
busy=()
trap 'kill $xvfb "${busy[@]}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
export DISPLAY=$display
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

game="$scratch/game"
mkdir -p "$game/Orvalet"
cp "$build/orvalet" "$game/"
for name in VEVEDA.exe Orvalet/DATA_1.zlk Orvalet/DATA_2.zlk; do cp "$build/bench/stamp" "$game/$name"; done
nt() { printf 'Win 2000/NT/XP\r\n' > "$game/winver.zlk"; }
results="$scratch/results"
mkdir -p "$results"
title="Start Zelk MP with minimizer?"

map() { # name command...: one exec -> map measurement with memory
  local name=$1; shift
  "$probe" map "$@" >> "$results/$name" 2>/dev/null || echo "nan nan nan" >> "$results/$name"
}
launch() { # suffix: one click on "Yes" and the stages that follow
  rm -f "$game/standins.log"
  local out; out=$("$probe" launch 63 24 "$game/orvalet" 2>/dev/null) || return 0
  read -r clicked ended status <<<"$out"
  local minimizer game_at
  minimizer=$(awk '$1=="DATA_2.zlk"{print $2}' "$game/standins.log")
  game_at=$(awk '$1=="VEVEDA.exe"{print $2}' "$game/standins.log")
  awk -v c="$clicked" -v m="$minimizer" -v g="$game_at" -v e="$ended" 'BEGIN{
    printf "%.3f %.3f %.3f\n", (m-c)/1000, (g-m)/1000, (e-g)/1000 }' >> "$results/launch$1"
}

echo "Measuring $rounds rounds on $(nproc) cores..." >&2
for r in $(seq "$rounds"); do
  nt;  map prompt "$game/orvalet"
  map bareqt "$build/bench/bareqt"
  map buttonsqt "$build/bench/buttonsqt"
  map xmessage xmessage -buttons Yes,No "$title"
  map zenity zenity --question --text "$title"
  map rawx "$build/bench/rawx"
  rm -f "$game/winver.zlk"; map firstrun "$game/orvalet"; nt
  "$probe" help 303 6 "$game/orvalet" >> "$results/help" 2>/dev/null || echo nan >> "$results/help"
  launch _idle
  echo -n "." >&2
done
for _ in $(seq "$(nproc)"); do sh -c 'while :; do :; done' & busy+=($!); done
for r in $(seq "$rounds"); do launch _busy; echo -n "." >&2; done
kill "${busy[@]}" 2>/dev/null || true; busy=()
echo >&2

# median and max of column $2 of file $1
stat() { awk -v c="$2" '{print $c}' "$results/$1" | sort -g | awk '{v[NR]=$1} END{
  if (NR==0) {print "nan nan"; exit}
  m = NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.1f %.1f\n", m, v[NR]}'; }
min_of() { awk -v c="$2" '{print $c}' "$results/$1" | sort -g | head -n 1; }

printf '%-34s %10s %10s\n' "figure" "median" "max"
row() { read -r med max <<<"$(stat "$2" "$3")"; printf '%-34s %10s %10s\n' "$1" "$med" "$max"; eval "$4_med=$med; $4_max=$max"; }
row "map ms: launcher prompt"        prompt 1 p
row "map ms: launcher first run"     firstrun 1 f
row "map ms: bare Qt window"         bareqt 1 q
row "map ms: Qt window, two buttons" buttonsqt 1 b
row "map ms: xmessage"               xmessage 1 x
row "map ms: zenity --question"      zenity 1 z
row "map ms: raw Xlib window"        rawx 1 r
row "VmRSS kB: launcher prompt"      prompt 2 pr
row "VmRSS kB: bare Qt window"       bareqt 2 qr
row "VmRSS kB: Qt window, two buttons" buttonsqt 2 br
row "VmRSS kB: xmessage"             xmessage 2 xr
row "VmRSS kB: zenity"               zenity 2 zr
row "VmRSS kB: raw Xlib window"      rawx 2 rr
row "VmHWM kB: launcher prompt"      prompt 3 ph
row "VmHWM kB: bare Qt window"       bareqt 3 qh
row "ms: Yes -> minimizer (idle)"    launch_idle 1 cm
row "ms: minimizer -> game (idle)"   launch_idle 2 mg
row "ms: game -> launcher gone (idle)" launch_idle 3 ge
row "ms: Yes -> minimizer (busy)"    launch_busy 1 cmb
row "ms: minimizer -> game (busy)"   launch_busy 2 mgb
row "ms: game -> launcher gone (busy)" launch_busy 3 geb
row "ms: ? -> help dialog mapped"    help 1 h
earliest=$(awk '{print $2}' "$results/launch_idle" "$results/launch_busy" | sort -g | head -n 1)

misses=0
check() { # label value op limit
  local ok; ok=$(awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN{ if (v=="nan") {print 0; exit}
    print (op=="<=" ? v<=l : v>=l) }')
  printf '%-52s %9s %s %-9s %s\n' "$1" "$2" "$3" "$4" "$([ "$ok" = 1 ] && echo ok || echo MISSED)"
  [ "$ok" = 1 ] || misses=$((misses + 1))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (a=="nan"||b=="nan"||b==0) print "nan"; else printf "%.3f", a/b }'; }
echo
check "prompt map / bare Qt (median)"                "$(ratio "$p_med" "$q_med")" "<=" 1.10
check "prompt map / xmessage (median)"               "$(ratio "$p_med" "$x_med")" "<=" 0.80
check "prompt map / zenity (median)"                 "$(ratio "$p_med" "$z_med")" "<=" 0.25
check "prompt RSS / bare Qt (median)"                "$(ratio "$pr_med" "$qr_med")" "<=" 1.15
check "prompt RSS / zenity (median)"                 "$(ratio "$pr_med" "$zr_med")" "<=" 0.30
check "minimizer -> game, never early (ms)"          "$earliest" ">=" 2000
check "minimizer -> game late, median idle (ms)"     "$(awk -v m="$mg_med" 'BEGIN{print m-2000}')" "<=" 3
check "minimizer -> game late, max busy (ms)"        "$(awk -v m="$mgb_max" 'BEGIN{print m-2000}')" "<=" 10
check "Yes -> minimizer started, median (ms)"        "$cm_med" "<=" 5
check "game started -> launcher gone, max (ms)"      "$(awk -v a="$ge_max" -v b="$geb_max" 'BEGIN{print (a>b?a:b)}')" "<=" 2010
check "game started -> launcher gone, never early (ms)" "$(min_of launch_idle 3)" ">=" 2000
check "? -> help dialog mapped, median (ms)"         "$h_med" "<=" 30
echo "yardstick, not a target: prompt map / Qt window with two buttons $(ratio "$p_med" "$b_med"), RSS $(ratio "$pr_med" "$br_med")"
echo
[ "$misses" -eq 0 ] && echo "all targets met" || { echo "$misses target(s) missed"; exit 1; }
