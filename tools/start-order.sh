#!/usr/bin/env bash
# Writes tools/linux-start-order.txt: the functions the Linux release runs in its first seconds
# (its start, the first window drawn, and what follows it), which tools/build-linux-release.sh
# hands the linker so that they lie together in the file: the start then touches some 1.3 MB of
# code instead of 3 MB spread over 7 MB, and a drive that reads ahead little (a USB stick,
# 128 kB) reads half the bytes at the first start. Run it again after a change that moves the
# start's work (a new Qt recipe, new start-up code): a stale list only costs pages at start,
# never correctness. It is kept in the tree, not made at build time, as a run's list varies a
# little and two builds of one commit must give the same bytes.
# Needs valgrind; runs the unstripped release (build/linux/zelk-orvalet, from
# tools/build-linux-release.sh) under valgrind's callgrind, once at the prompt and once at the
# first-run box, on a display and a session bus of its own; the prompt's functions come first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exe="$top/build/linux/zelk-orvalet"
[ -x "$exe" ] || { echo "start-order.sh: no $exe; run tools/build-linux-release.sh first" >&2; exit 1; }
if [ "${1:-}" != --on-display ]; then
  "$top/tools/install-deps.sh" valgrind
  runtime=$(mktemp -d)
  status=0
  env XDG_RUNTIME_DIR="$runtime" GSETTINGS_BACKEND=memory dbus-run-session -- \
    "$top/tools/with-display.sh" --font-path built-ins "$0" --on-display || status=$?
  rm -rf "$runtime"
  exit "$status"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
game="$scratch/game"
mkdir -p "$game"
cp "$exe" "$game/zelk-orvalet"
for name in prompt firstrun; do
  if [ "$name" = prompt ]; then printf 'Win 2000/NT/XP\r\n' >"$game/winver.zlk"; else rm -f "$game/winver.zlk"; fi
  (cd "$game" && exec valgrind --tool=callgrind --demangle=no --callgrind-out-file="$scratch/$name.out" \
     ./zelk-orvalet >/dev/null 2>&1) &
  pid=$!
  # The window is drawn within a few seconds under callgrind; its timers run on after it.
  sleep 15
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
python3 - "$scratch" "$top/tools/linux-start-order.txt" <<'EOF'
import re, sys
scratch, target = sys.argv[1], sys.argv[2]
order, seen = [], set()
for name in ("prompt", "firstrun"):
    objects, functions, current = {}, {}, None
    for line in open("%s/%s.out" % (scratch, name)):
        m = re.match(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        kind, number, text = m.groups()
        table = objects if kind.endswith("ob") else functions
        if text is not None:
            table[number] = text
        if kind == "ob":
            current = objects[number]
        elif kind == "fn" and current and current.endswith("/zelk-orvalet"):
            symbol = functions[number]
            if symbol not in seen and not symbol.startswith("("):
                seen.add(symbol)
                order.append(symbol)
if len(order) < 1000:
    sys.exit("start-order.sh: only %d functions traced; did the window show?" % len(order))
with open(target, "w") as out:
    out.write("".join(s + "\n" for s in order))
print("%d functions in %s" % (len(order), target))
EOF
