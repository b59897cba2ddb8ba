#pragma once
// Starting the outside programs, behind an interface so tests can record the starts.
#include "launch/programs/programfile.h"

#include <QByteArrayList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Programs
{
public:
    using Running = std::function<void()>;
    // `reason` is one line for the player on why the program did not start, or empty where
    // "A file could not be found…" says it all (a missing file, one that is no program).
    using Failed = std::function<void(const QString &reason)>;

    virtual ~Programs() = default;
    // Starts the program at `path` with no arguments and never waits for it to end. One of
    // the two reports follows: at once, before start() returns, for a program the system
    // starts itself, or later from the event loop where a starter such as Wine must finish
    // first. The GUI thread never blocks meanwhile.
    virtual void start(const QString &path, Running running, Failed failed) = 0;
    // What start() would report at once for the program at `path`, as its `reason`; nothing
    // where the start may succeed. Starts nothing.
    virtual std::optional<QString> check(const QString &path) const = 0;
};

#ifndef Q_OS_WIN
class WineStarts;
#endif

class DetachedPrograms final : public Programs
{
public:
    // `environment` (NAME=value entries) is what the programs start with on POSIX systems;
    // on Windows they inherit the launcher's own.
    explicit DetachedPrograms(QByteArrayList environment);
    ~DetachedPrograms() override;
    void start(const QString &path, Running running, Failed failed) override;
    std::optional<QString> check(const QString &path) const override;

private:
    // Each system's own half: programs_unix.cpp, programs_win.cpp.
    void startNative(const QString &path, Running running, Failed failed);
    void startWindowsProgram(const QString &path, bool bits32, Running running, Failed failed);
    std::optional<QString> checkWindowsProgram(const QString &path, ProgramFile::Machine machine) const;

#ifndef Q_OS_WIN
    QByteArrayList m_environment;
    std::unique_ptr<WineStarts> m_wine; // Windows programs on other systems
#endif
};
