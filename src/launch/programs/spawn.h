#pragma once
// Starting a program on POSIX systems from an argument list, never through a shell.
#include <QByteArray>
#include <QByteArrayList>
#include <QFlags>

#include <sys/types.h>

struct SpawnRequest
{
    // What the child does to itself before the program runs, named as QProcess's
    // UnixProcessFlag names it.
    enum class Flag : unsigned {
        // No signal blocked, and SIGPIPE and SIGCHLD at their defaults, whatever the launcher
        // inherited. There is no flag to ignore SIGPIPE in the child instead: posix_spawn gives
        // a signal no disposition but its default, short of the launcher ignoring it too.
        ResetSignalHandlers = 0x0001,
        // No descriptor but standard input, output and error passes on, whether or not it is
        // marked close-on-exec.
        CloseFileDescriptors = 0x0010,
        // A session of its own, so it outlives the launcher and whatever terminal started it.
        CreateNewSession = 0x0040,
        // /dev/null for standard input, and for standard output, in place of the launcher's.
        StandardInputFromNull = 0x1000,
        StandardOutputToNull = 0x2000,
    };
    Q_DECLARE_FLAGS(Flags, Flag)

    QByteArrayList argv;        // argv[0] is the program
    QByteArray folder;          // the working folder
    Flags flags;
    int standardInput = -1;     // standard input from this descriptor; -1: as the flags say
    int standardOutput = -1;    // standard output onto this descriptor; -1: as the flags say
    int standardError = -1;     // standard error onto this descriptor; -1: the launcher's
    const QByteArrayList *environment = nullptr; // NAME=value entries; null: the launcher's own
};
Q_DECLARE_OPERATORS_FOR_FLAGS(SpawnRequest::Flags)

// Starts the program as `request` says and does not wait for it. Returns 0 and sets `pid`, or
// returns the errno of the failure.
int spawnDetached(const SpawnRequest &request, pid_t *pid);
