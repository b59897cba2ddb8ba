#pragma once
// Starting a program on POSIX systems from an argument list, never through a shell.
#include <QByteArray>
#include <QByteArrayList>

#include <sys/types.h>

struct SpawnRequest
{
    QByteArrayList argv;        // argv[0] is the program
    QByteArray folder;          // the working folder
    bool quiet = false;         // standard input and output on /dev/null, no other descriptor inherited
    int errorOutput = -1;       // with `quiet`: standard error onto this descriptor, else /dev/null too
    const QByteArrayList *environment = nullptr; // NAME=value entries; null: the launcher's own
};

// Starts the program in a session of its own, so it outlives the launcher and whatever
// terminal started it. Returns 0 and sets `pid`, or returns the errno of the failure.
int spawnDetached(const SpawnRequest &request, pid_t *pid);
