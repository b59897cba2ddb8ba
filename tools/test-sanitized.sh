#!/usr/bin/env bash
# Builds the launcher and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build/sanitize (on Debian's Qt, as the development build) and runs its Qt Test programs and its
# roads on Linux there, side by side. tools/test.sh runs it after the main suite; --wine adds
# the road through the real Wine, further arguments go to ctest (e.g. -R launchprompt). The
# sanitizers' options and suppressions are built into the programs (cmake/Sanitizers.cmake,
# tools/sanitizers/asan.supp).
set -euo pipefail
wine=
if [ "${1:-}" = --wine ]; then wine=1; shift; fi
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/sanitize"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DORVALET_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
# Left out, as they run no program of this build: the layering's compile check, the install,
# the demo's build of its own, the release's sums. And, unless --wine, the road through the real
# Wine: the launcher's part of it runs here in tst_wine, and its one prefix takes its roads in a
# row, 95 s.
left_out='the_core_compiles_without_widgets|install_into_game_folder|the_demo_builds_and_runs_as_a_newcomer_starts_it|release_sums_list_this_build'
[ -n "$wine" ] || left_out+='|wine_prefix_make|wine_prefix_end|tst_wineroad'
left_out="^($left_out)\$"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvalet-sanitized.XXXXXX")
chmod 1777 "$scratch" # as /tmp: tests that drop to an ordinary user make their folders here too
trap 'rm -rf "$scratch"' EXIT
# Every report goes to a file of its own, whichever program made it: a launcher that a report
# ends with status 1 where a test expects that status, or a stand-in, still fails the run.
reports="$scratch/reports"
mkdir -m 1777 "$reports"
export ASAN_OPTIONS="log_path=$reports/asan${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="log_path=$reports/ubsan${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
status=0
env -u XDG_RUNTIME_DIR TMPDIR="$scratch" ctest --output-on-failure -j"$(nproc)" -E "$left_out" "$@" || status=$?
# A report ends with its summary; the rest are the sanitizers' warnings. (UndefinedBehaviorSanitizer
# writes its report's first line to standard error alone, which the test's output shows.)
found=$(grep -l '^SUMMARY: ' "$reports"/* 2>/dev/null || true)
if [ -n "$found" ]; then
  echo "test-sanitized.sh: $(grep -c . <<<"$found") sanitizer reports:"
  while read -r report; do
    echo "--- $(basename "$report")"
    cat "$report"
  done <<<"$found"
  status=1
else
  echo "test-sanitized.sh: no sanitizer reports"
fi
exit "$status"
