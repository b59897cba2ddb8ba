#pragma once
// Starting the outside programs: natively, and Windows programs elsewhere through Wine.
#include "launch/programs/programfile.h"
#include "platform/programs.h"

#include <QByteArrayList>

#include <memory>

#ifdef Q_OS_WIN
#include "launch/programs/createprocess.h"
#else
class WineStarts;
#endif

class DetachedPrograms final : public Programs
{
public:
#ifdef Q_OS_WIN
    // The programs inherit the launcher's own environment, which main() gives back to the
    // player's before anything starts. `roads`: the system's own, where tests do not stand in.
    explicit DetachedPrograms(CreateProcessStart::Roads roads = {});
#else
    // `environment` (NAME=value entries) is what the programs start with. `gameFolder` is the
    // folder the game lies in, from which Wine's prefix is chosen for every program.
    explicit DetachedPrograms(QByteArrayList environment, const QString &gameFolder = QStringLiteral("."));
#endif
    ~DetachedPrograms() override;
    void start(const QString &path, Running running, Failed failed, SettingUp settingUp = {}) override;
    std::optional<QString> check(const QString &path, Fault *fault = nullptr) const override;
#ifndef Q_OS_WIN
    void warmUp(const QString &path, SettingUp settingUp = {}, std::function<void()> setUpOver = {}) override;
#endif

private:
    // Each system's own half: detachedprograms_unix.cpp, detachedprograms_win.cpp.
#ifndef Q_OS_WIN
    void startNative(const QString &path, Running running, Failed failed);
#endif
    void startWindowsProgram(const QString &path, bool bits32, Running running, Failed failed, SettingUp settingUp);
    std::optional<QString> checkWindowsProgram(const QString &path, ProgramFile::Machine machine, Fault *fault) const;

#ifdef Q_OS_WIN
    CreateProcessStart::Roads m_roads;
#else
    QByteArrayList m_environment;
    std::unique_ptr<WineStarts> m_wine; // Windows programs on other systems
#endif
};
