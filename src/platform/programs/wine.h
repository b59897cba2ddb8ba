#pragma once
// Windows programs on Linux, started through Wine as `wine start /min /unix PATH`: the only
// form whose program sees the minimized state, starts in its own folder and takes any file
// name. Paths stay bytes from the caller's string down to the spawn, so no folder name is
// ever decoded on the way.
#include "platform/programs/programs.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>

namespace Wine {

// A `wine start` that has not returned by then has failed (Wine shows a box of its own
// for a file it cannot run and waits on it).
constexpr int startLimitMs = 30000;

// The value of NAME among NAME=value entries; null when the name is not there.
QByteArray valueOf(const QByteArrayList &environment, const QByteArray &name);

// The Wine prefix `folder` lies in: the nearest of it and its ancestors that holds
// system.reg and drive_c and belongs to this user, or empty.
QByteArray prefixOf(const QByteArray &folder);

struct Command
{
    QByteArrayList argv;        // argv[0]: the Wine program, looked up in PATH when it has no slash
    QByteArrayList environment; // NAME=value entries
    QByteArray folder;          // the program's own folder
};

// How `wine start` runs the program at the absolute path `program`, from the launcher's
// environment: Wine is $WINE, else `wine`; WINEDEBUG=-all unless the player set WINEDEBUG;
// WINEPREFIX the player's, else the prefix the program lies in, else Wine's default; a UTF-8
// character type where the path has UTF-8 letters outside ASCII and the locale is another.
Command commandFor(const QByteArray &program, const QByteArrayList &environment);

} // namespace Wine

// The starts through Wine under way, each watched from the event loop until its `wine start`
// has returned and the program is seen running.
class WineStarts final : public QObject
{
    Q_OBJECT

public:
    explicit WineStarts(int limitMs = Wine::startLimitMs) : m_limitMs(limitMs) {}

    // `bits32`: the program is a 32-bit one, which a Wine without its 32-bit part starts
    // without a word and without running it.
    void start(const QString &path, bool bits32, Programs::Running running, Programs::Failed failed);

private:
    int m_limitMs;
};
