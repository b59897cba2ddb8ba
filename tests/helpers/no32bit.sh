#!/bin/sh
# Runs a command as on a kernel that runs no 32-bit programs (built without ia32 emulation, or
# started with ia32_emulation=0): in a user namespace of its own, whose binfmt_misc gives every
# 32-bit ELF program an interpreter that no kernel runs, so that starting one fails with
# "Exec format error" (ENOEXEC) as it does there. Nothing outside the namespace sees the rule.
# The command keeps the caller's user id. Exit 77 where this kernel cannot (binfmt_misc per user
# namespace came with Linux 6.7), after one line that says why.
# Usage: no32bit.sh COMMAND [ARG...]
set -eu
[ $# -gt 0 ] || { echo "usage: no32bit.sh COMMAND [ARG...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Neither an ELF program nor a script: the kernel has no loader for it.
printf '\0\0\0\0' >"$scratch/interpreter"
chmod 755 "$scratch/interpreter"
probe="$here/../../tools/kernel-runs-32bit.sh"

# Inside, as root of the namespace: the rule, then the command under the caller's own ids.
inside='
set -eu
mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || {
  echo "no32bit.sh: this kernel has no binfmt_misc of a user namespace'"'"'s own (Linux 6.7 or newer)"; exit 77; }
printf ":no32bit:M::\\x7fELF\\x01::%s:\\n" "$NO32_INTERPRETER" >/proc/sys/fs/binfmt_misc/register
status=0; said=$("$NO32_PROBE") || status=$?
[ "$status" -eq 1 ] || { echo "no32bit.sh: the rule did not take: $said"; exit 1; }
uid=$1 gid=$2; shift 2
if [ "$uid" -eq 0 ]; then exec "$@"; fi
exec unshare --map-user="$uid" --map-group="$gid" -- "$@"
'
NO32_INTERPRETER="$scratch/interpreter" NO32_PROBE="$probe" \
  unshare --user --map-root-user --mount -- sh -c "$inside" no32bit "$(id -u)" "$(id -g)" "$@" && status=0 || status=$?
exit "$status"
