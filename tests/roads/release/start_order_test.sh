#!/usr/bin/env bash
# The release's start code lies together: the functions tools/linux-start-order.txt names lie in
# one run at the start of .text, hardly longer than they are, so the start touches the fewest
# pages. A list that names functions the program no longer has (made for another Qt, or before
# the start changed) fails too: tools/start-order.sh makes it again.
# Usage: start_order_test.sh UNSTRIPPED_PROGRAM ORDER_LIST
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: start_order_test.sh UNSTRIPPED_PROGRAM ORDER_LIST" >&2; exit 2; }
exe=$1 list=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
readelf -S "$exe" | grep -qF .symtab || fail "$exe has no symbols to look the functions up in"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
readelf -SW "$exe" >"$scratch/sections"
nm -S --defined-only "$exe" >"$scratch/symbols"
python3 - "$scratch/sections" "$scratch/symbols" "$list" <<'EOF' || fail "the start's functions are not laid out together"
import re, sys
sections, symbols, listed = sys.argv[1:4]
text = [l for l in open(sections) if re.search(r"\] \.text ", l)]
if not text:
    sys.exit("no .text")
fields = text[0].split("]")[1].split()
start, size = int(fields[2], 16), int(fields[4], 16)
wanted = set(l.strip() for l in open(listed) if l.strip())
seen, total, end = set(), 0, start
for line in open(symbols):
    f = line.split()
    if len(f) != 4 or f[2] not in "tTwW" or f[3] not in wanted or f[3] in seen:
        continue
    seen.add(f[3])
    a, s = int(f[0], 16), int(f[1], 16)
    if start <= a < start + size:
        total += s
        end = max(end, a + s)
if len(seen) < 0.9 * len(wanted):
    sys.exit("only %d of the %d functions listed are in the program: the list is stale" % (len(seen), len(wanted)))
# Alignment and aliases (a constructor listed under one of its names) add a little; spread
# over the whole of .text the run is five times as long.
if end - start > total * 1.5 + 65536:
    sys.exit("the %d listed functions (%d bytes) spread over %d bytes of .text" % (len(seen), total, end - start))
print("%d of %d listed functions, %d bytes, in the first %d bytes of .text (of %d)" % (len(seen), len(wanted), total, end - start, size))
EOF
echo PASS
