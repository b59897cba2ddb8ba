#pragma once
// The command that runs a Windows program through Wine: `wine start /min /unix PATH`, the only
// form whose program sees the minimized state, starts in its own folder and takes any file
// name, with the environment Wine needs. Built from what it is given alone: it looks at no file.
// Paths stay bytes, so no folder name is ever decoded on the way.
#include <QByteArray>
#include <QByteArrayList>

namespace Wine {

// The value of NAME among NAME=value entries; null when the name is not there.
QByteArray valueOf(const QByteArrayList &environment, const QByteArray &name);

struct Command
{
    QByteArrayList argv;        // argv[0]: the Wine program, looked up in PATH when it has no slash
    QByteArrayList environment; // NAME=value entries
    QByteArray folder;          // the program's own folder
};

// How `wine start` runs the program at the absolute path `program`, from the launcher's
// environment: Wine is $WINE, else `wine`; WINEDEBUG=-all unless the player set WINEDEBUG;
// WINEPREFIX the player's, else `gamePrefix` (the prefix the game folder lies in, or empty),
// else Wine's default, so the minimizer and the game share one wherever their own folders lead;
// a UTF-8 character type where the path has UTF-8 letters outside ASCII and the locale is another.
Command commandFor(const QByteArray &program, const QByteArrayList &environment, const QByteArray &gamePrefix);

} // namespace Wine
