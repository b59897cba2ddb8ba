#!/usr/bin/env python3
# Runs a program on a terminal of its own, as a terminal window runs a player's command: a new
# pseudo-terminal, the program the leader of its session. A line on standard input closes the
# terminal, as closing the window does (the kernel hangs it up: SIGHUP, then errors for every
# write to it). Ends with the program's status (128 + the signal's number where one ended it).
import os
import pty
import sys
import threading

pid, master = pty.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])

closed = threading.Event()


def drain():
    # A terminal no one reads fills up and stops the program's writes.
    while not closed.is_set():
        try:
            if not os.read(master, 4096):
                break
        except OSError:
            break


threading.Thread(target=drain, daemon=True).start()
sys.stdin.readline()
closed.set()
os.close(master)
_, status = os.waitpid(pid, 0)
sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))
