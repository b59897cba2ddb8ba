#pragma once
// Windows programs on Linux, started through Wine as `wine start /min /unix PATH`: the only
// form whose program sees the minimized state, starts in its own folder and takes any file
// name. Paths stay bytes from the caller's string down to the spawn, so no folder name is
// ever decoded on the way.
#include "platform/programs.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>

#include <functional>
#include <optional>

namespace Wine {

// A `wine start` that has not returned by then has failed (Wine shows a box of its own
// for a file it cannot run and waits on it).
constexpr int startLimitMs = 30000;
// How long the launcher waits for Wine to set a prefix up: a slow machine takes minutes. Past
// it the launcher gives up waiting, but the set-up goes on: one ended half-way leaves a prefix
// that Wine never mends.
constexpr int setUpLimitMs = 10 * 60 * 1000;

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
// WINEPREFIX the player's, else the prefix the game folder `gameFolder` (absolute) lies in, else
// Wine's default, so the minimizer and the game share one wherever their own folders lead; a
// UTF-8 character type where the path has UTF-8 letters outside ASCII and the locale is another.
Command commandFor(const QByteArray &program, const QByteArray &gameFolder, const QByteArrayList &environment);

// The prefix Wine runs in with `environment`: WINEPREFIX, else ~/.wine; empty where neither is set.
QByteArray prefixIn(const QByteArrayList &environment);

// Whether Wine, started at `wine` (a located program) in `prefix`, would set the prefix up before
// anything runs, as Wine itself decides: there is no .update-timestamp in it yet, or its time is
// not that of the wine.inf of the Wine installed there ("disable" in it keeps a prefix as it is).
// Of a Wine whose install cannot be told (a script of the player's own) only the first is known.
bool setsPrefixUp(const QByteArray &prefix, const QByteArray &wine);

// The line of what Wine printed on standard error that says why it failed: its first "wine: "
// line other than its notices of a set-up, else the last line; empty where it printed nothing.
QString tellingLine(const QByteArray &printed);

// The program that `name` starts: `name` itself when it has a slash, else the first of that
// name in the folders of `path` (a PATH value). Empty when there is none to run.
QByteArray locate(const QByteArray &name, const QByteArray &path);

// Whether the Wine at `wine` (a located program) runs 32-bit programs. `wine start` of a 32-bit
// program returns 0 even where Wine cannot run it and nothing runs, so this is asked before the
// start. A 32-bit loader runs them itself. A 64-bit loader hands them to the 32-bit `wine` beside
// it, or runs them itself where it carries Wine's 32-bit Windows side (WoW64: i386-windows/ beside
// its x86_64-unix/, in whichever lib folder the distribution uses). A script in front of an
// installed Wine is judged by the loader it fronts. Of a script of the player's own nothing can
// be told: it is trusted.
bool runs32BitPrograms(const QByteArray &wine);

// The first character of `path` that a Windows path cannot hold, or 0. Wine shows a Unix name with
// one under a made-up short name, by which `wine start /unix` cannot find the program again; a
// control character (1 to 31) it refuses as an invalid name, in a box of its own.
char notInWindowsPaths(const QByteArray &path);

} // namespace Wine

// The starts through Wine under way, each watched from the event loop until its `wine start`
// has returned. A first start in a prefix Wine would set up has Wine set it up first
// (`wineboot`), under a limit of minutes past which the launcher stops waiting but never ends it.
class WineStarts final : public QObject
{
    Q_OBJECT

public:
    // `environment` (NAME=value entries) is the one the programs start with; `gameFolder` the
    // folder the game lies in.
    WineStarts(QByteArrayList environment, const QByteArray &gameFolder, int limitMs = Wine::startLimitMs,
               int setUpLimitMs = Wine::setUpLimitMs);

    // `bits32`: the program is a 32-bit one, which needs Wine's 32-bit part.
    void start(const QString &path, bool bits32, Programs::Running running, Programs::Failed failed,
               Programs::SettingUp settingUp = {});
    // What start() would report before running Wine (no Wine, none that can run the program, a
    // kernel that runs no 32-bit programs for a 32-bit one, a path Wine cannot pass on); nothing
    // where `wine start` is to be run.
    std::optional<QString> check(const QString &path, bool bits32) const;
    // Whether the kernel runs 32-bit programs, asked before a 32-bit program's start: by default
    // Kernel::runs32BitPrograms(), which tests stand in for.
    void setKernelRuns32Bit(std::function<bool()> runs);

private:
    struct Prepared;
    // The command for the start, with the Wine it runs as an absolute path; or why there is none.
    std::optional<QString> prepare(const QString &path, bool bits32, Prepared &prepared) const;
    void startPrepared(const Prepared &prepared, Programs::Running running, Programs::Failed failed,
                       Programs::SettingUp settingUp);

    QByteArrayList m_environment;
    QByteArray m_gameFolder; // absolute
    int m_limitMs;
    int m_setUpLimitMs;
    std::function<bool()> m_kernelRuns32Bit;
};
