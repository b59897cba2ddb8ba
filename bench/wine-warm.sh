#!/usr/bin/env bash
# The player's wait from "Yes" to the game through Wine, when Wine's session is not running yet
# (the first start of the day) or the prefix is new: the release beside a shell's cold
# `wine start /min /unix` of the same program, rounds alternating in one run, on an X server of
# its own, with the 64-bit Windows stand-ins in a prefix of the bench's own; checks the targets
# and exits non-zero when one is missed. Each round, in turn:
#   shell  the session down (its wineserver ended and gone): `wine start` of the minimizer's
#          stand-in from a shell, the start -> the stand-in's first instruction
#   cold   the same session down, the launcher started and its prompt read 1.5 s: "Yes" -> the
#          minimizer's first instruction, "Yes" -> the game's
#   peer   as cold, with a second launcher to set beside it (an older build), where one is given
#   new    a prefix not made yet, the prompt read 15 s: "Yes" -> the minimizer's first instruction
# Usage: bench/wine-warm.sh [ROUNDS] [PEER_LAUNCHER]     (5 rounds by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-release"
results="$build/bench-results/wine-warm"

if [ "${1:-}" != --on-display ]; then
  rounds=${1:-5}
  peer=${2:-}
  "$top/tools/install-deps.sh" libx11-dev libxtst-dev libxdamage-dev
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DORVALET_BENCH=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
  "$top/tools/build-linux-release.sh" >/dev/null
  [ -f "$build/pestandin64.exe" ] || { echo "no Windows stand-in: MinGW x86_64 is missing" >&2; exit 1; }
  command -v wine >/dev/null || { echo "no Wine" >&2; exit 1; }
  rm -rf "$results"
  mkdir -p "$results"
  exec "$top/tools/with-display.sh" "$0" --on-display "$rounds" "$peer"
fi
rounds=$2 peer=$3
probe="$build/bench/xprobe"
scratch=$(mktemp -d)
prefix="$scratch/prefix"
export WINEDEBUG=-all
# The prefix's programs written into no desktop menu of the machine's.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
session_down() { # PREFIX: its wineserver and every program in it ended, and gone
  [ -e "$1" ] || return 0
  WINEPREFIX="$1" timeout 30 wineserver -k 2>/dev/null || true
  WINEPREFIX="$1" timeout 30 wineserver -w 2>/dev/null || true
}
trap 'session_down "$prefix"; for p in "$scratch"/new-*; do session_down "$p"; done; rm -rf "$scratch"' EXIT
"$top/tests/roads/wine/wine_prefix.sh" make "$prefix" >/dev/null
game="$scratch/wine game"
"$top/tools/stage-game.sh" --standin "$build/pestandin64.exe" --launcher "$top/build/linux/deploy/zelk-orvalet" \
  "$build" "$game"
printf 'Win 2000/NT/XP\r\n' > "$game/winver.zlk"
if [ -n "$peer" ]; then
  cp "$peer" "$game/peer-launcher"
fi

# The stand-in's line: "NAME ... stamp=MS ...", in milliseconds since the epoch.
stamp_of() {
  awk -v n="$1" '$1==n { for (i = 2; i <= NF; i++) if (sub("^stamp=", "", $i)) print $i }' "$game/standins.log" 2>/dev/null
}
# launch FILE LAUNCHER READ_MS PREFIX: one click on "Yes"; appends "<Yes -> minimizer ms> <Yes -> game ms>".
launch() {
  local file=$1 launcher=$2 read_ms=$3 in=$4 out clicked gone ended status
  rm -f "$game/standins.log"
  out=$(env WINEPREFIX="$in" STANDIN_LINGER_MS=1000 XPROBE_READ_MS="$read_ms" \
        timeout 90 "$probe" launch 63 24 "$launcher" 2>>"$results/$file.err") || { echo "nan nan" >> "$results/$file"; return 0; }
  read -r clicked gone ended status <<<"$out"
  [ "$status" = 0 ] || echo "round $round: the launcher ended with status $status" >> "$results/$file.err"
  awk -v c="$clicked" -v m="$(stamp_of DATA_2.zlk)" -v g="$(stamp_of VEVEDA.exe)" -v s="$status" 'BEGIN{
    if (m=="" || g=="" || s!=0) { print "nan nan"; exit }
    printf "%.1f %.1f\n", m - c/1000, g - c/1000 }' >> "$results/$file"
}
shell_start() { # FILE: a cold `wine start` from a shell; appends "<start -> minimizer ms>"
  rm -f "$game/standins.log"
  local t0
  t0=$(date +%s%3N)
  WINEPREFIX="$prefix" STANDIN_LINGER_MS=1000 timeout 30 wine start /min /unix "$game/Orvalet/DATA_2.zlk" >/dev/null 2>&1 || true
  for _ in $(seq 100); do [ -n "$(stamp_of DATA_2.zlk)" ] && break; sleep 0.05; done
  awk -v t="$t0" -v m="$(stamp_of DATA_2.zlk)" 'BEGIN{ if (m=="") print "nan"; else printf "%.1f\n", m - t }' >> "$results/$1"
}

echo "Measuring $rounds rounds on $(nproc) cores (load $(cut -d' ' -f1-3 /proc/loadavg))..." >&2
for round in $(seq "$rounds"); do
  session_down "$prefix"; shell_start shell
  session_down "$prefix"; launch cold "$game/zelk-orvalet" 1500 "$prefix"
  if [ -n "$peer" ]; then session_down "$prefix"; launch peer "$game/peer-launcher" 1500 "$prefix"; fi
  launch new "$game/zelk-orvalet" 15000 "$scratch/new-$round"
  session_down "$scratch/new-$round"; rm -rf "$scratch/new-$round"
  echo -n "." >&2
done
session_down "$prefix"
echo >&2
: >> "$results/peer"

col() { awk -v c="$2" '{print $c}' "$results/$1"; }
quartiles() { grep -v nan | sort -g | awk '{v[NR]=$1}
  function q(p,  h, l) { h = (NR - 1) * p + 1; l = int(h); return l >= NR ? v[NR] : v[l] + (h - l) * (v[l + 1] - v[l]) }
  END { if (NR == 0) print "nan nan nan nan nan"; else printf "%.1f %.1f %.1f %.1f %.1f\n", q(0.5), q(0.25), q(0.75), v[NR], v[1] }'; }
row() { # LABEL VAR < numbers: median, quartiles, max; sets VAR_med
  local med q1 q3 max min; read -r med q1 q3 max min <<<"$(quartiles)"
  printf '%-52s %9s %9s %9s %9s %9s\n' "$1" "$med" "$q1" "$q3" "$min" "$max"
  eval "$2_med=$med"
}
printf '%-52s %9s %9s %9s %9s %9s\n' "ms ($rounds rounds)" median q1 q3 min max
row 'shell, cold session: wine start -> minimizer' shell < <(col shell 1)
row 'launcher, cold session: "Yes" -> minimizer' cold_min < <(col cold 1)
row 'launcher, cold session: "Yes" -> game' cold_game < <(col cold 2)
if [ -n "$peer" ]; then
  row 'peer launcher, cold session: "Yes" -> minimizer' peer_min < <(col peer 1)
  row 'peer launcher, cold session: "Yes" -> game' peer_game < <(col peer 2)
fi
row 'launcher, new prefix, read 15 s: "Yes" -> minimizer' new_min < <(col new 1)

misses=0
check() { # label value op limit
  local ok; ok=$(awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN{ if (v=="nan") {print 0; exit}
    print (op=="<=" ? v<=l : v>=l) }')
  printf '%-64s %9s %s %-7s %s\n' "$1" "$2" "$3" "$4" "$([ "$ok" = 1 ] && echo ok || echo MISSED)"
  [ "$ok" = 1 ] || misses=$((misses + 1))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (a=="nan"||b=="nan"||b==0) print "nan"; else printf "%.3f", a/b }'; }
echo
check 'cold session: "Yes" -> minimizer / shell cold wine start' "$(ratio "$cold_min_med" "$shell_med")" "<=" 0.35
check 'cold session: "Yes" -> game (ms)' "$cold_game_med" "<=" 2600
check 'new prefix, read 15 s: "Yes" -> minimizer (ms)' "$new_min_med" "<=" 1000
echo "not a target: \"Yes\" -> game, past its 2 s step / shell cold wine start" \
  "$(ratio "$(awk -v g="$cold_game_med" 'BEGIN{ print g=="nan" ? "nan" : g - 2000 }')" "$shell_med")"
if [ -n "$peer" ]; then
  echo "not a target: peer \"Yes\" -> minimizer / shell cold wine start $(ratio "$peer_min_med" "$shell_med")"
fi
echo
[ "$misses" -eq 0 ] && echo "all targets met" || { echo "$misses target(s) missed"; exit 1; }
