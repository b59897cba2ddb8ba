#!/usr/bin/env bash
# Runs one test as this host allows. Some kernels run no 32-bit programs (built without ia32
# emulation, or started with ia32_emulation=0), and the tests that touch Wine are run here so
# that they pass on either kind. The test command probes the kernel once and passes its answer
# on as ORVALET_KERNEL_RUNS_32BIT=yes|no; a test run alone probes here. The test then finds:
#   ORVALET_KERNEL_RUNS_32BIT  yes or no: where no, the Windows stand-ins are the 64-bit ones
#                              wherever the game's bits do not matter to what is tested
#   ORVALET_TEST_WINE          the Wine to run 64-bit Windows programs with: `wine`, as players
#                              have it; where the kernel runs no 32-bit programs, Wine's 64-bit
#                              loader itself, since Debian's `wine` takes its 32-bit loader
#                              whenever wine32 is installed (one given from outside is kept)
# With --needs-32bit, the test runs 32-bit code: where the kernel runs none it is skipped
# (status 77, which the test's SKIP_RETURN_CODE names) after a line that says why.
# Usage: hostbits.sh [--needs-32bit] COMMAND [ARG...]
set -euo pipefail
needs32=
if [ "${1:-}" = --needs-32bit ]; then needs32=1; shift; fi
[ $# -gt 0 ] || { echo "usage: hostbits.sh [--needs-32bit] COMMAND [ARG...]" >&2; exit 2; }
top=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${ORVALET_KERNEL_RUNS_32BIT:-}" ]; then
  status=0
  "$top/tools/kernel-runs-32bit.sh" >/dev/null || status=$?
  # Only the kernel's refusal counts as "no", as in the launcher.
  if [ "$status" -eq 1 ]; then ORVALET_KERNEL_RUNS_32BIT=no; else ORVALET_KERNEL_RUNS_32BIT=yes; fi
fi
export ORVALET_KERNEL_RUNS_32BIT

if [ "$ORVALET_KERNEL_RUNS_32BIT" = no ]; then
  if [ -n "$needs32" ]; then
    echo "skipped: this kernel runs no 32-bit programs, and this test runs 32-bit code"
    exit 77
  fi
  if [ -z "${ORVALET_TEST_WINE:-}" ]; then
    # Where each distribution puts Wine's 64-bit loader; a `wine` that is that loader itself.
    for loader in "$(command -v wine64 || true)" /usr/lib/wine/wine64 /usr/lib64/wine/wine64 \
                  /usr/lib/x86_64-linux-gnu/wine/wine "$(command -v wine || true)"; do
      [ -n "$loader" ] && [ -f "$loader" ] && [ -x "$loader" ] || continue
      # The ELF class byte: 2 for a 64-bit program.
      if [ "$(head -c 5 "$loader" | tail -c 1 | od -An -tu1 | tr -d ' ')" = 2 ]; then
        ORVALET_TEST_WINE=$loader
        break
      fi
    done
    [ -n "${ORVALET_TEST_WINE:-}" ] || { echo "hostbits.sh: no 64-bit Wine loader found (package wine64)" >&2; exit 1; }
  fi
fi
export ORVALET_TEST_WINE=${ORVALET_TEST_WINE:-wine}
exec "$@"
