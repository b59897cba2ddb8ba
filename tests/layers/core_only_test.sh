#!/usr/bin/env bash
# The core library links Qt Core alone, and the build holds it to that: a file compiled as the
# core's files are (its include folders, in their order, and Qt Core) compiles with a Qt Core
# header and fails with a Qt GUI or Qt Widgets one, however it names it.
# Usage: core_only_test.sh BUILD_DIR
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
# target, whether it must compile, what the compiler must say where it must not
while IFS='|' read -r target compiles says; do
  status=0
  out=$(cmake --build "$build" --target "$target" 2>&1) || status=$?
  if [ "$compiles" = yes ]; then
    [ "$status" -eq 0 ] || { echo "$out" >&2; fail "$target did not compile, so the probes prove nothing"; }
  else
    [ "$status" -ne 0 ] || fail "$target compiled: the core can include it"
    grep -qF -- "$says" <<<"$out" || { echo "$out" >&2; fail "$target failed, but not for the reason expected"; }
  fi
  echo "as expected: $target"
done <<'CASES'
core_only_qtcore|yes|
core_only_widgets|no|QWidget: No such file or directory
core_only_qtwidgets|no|The core links Qt Core alone
core_only_qtgui|no|The core links Qt Core alone
CASES
echo PASS
