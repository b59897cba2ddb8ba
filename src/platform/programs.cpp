#include "platform/programs.h"

#include "platform/platformerror.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include "platform/programfile.h"
#include "platform/winstart.h"

#include <QDir>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
extern char **environ;
#endif

namespace {
#ifdef Q_OS_WIN
// CreateProcessW itself rather than QProcess::startDetached: it is the documented road for
// the window state, and it reports the system's own reason when a start fails.
void startProgram(const QFileInfo &file)
{
    const WinStart::Result result = WinStart::startMinimized(
        QDir::toNativeSeparators(file.absoluteFilePath()).toStdWString(),
        QDir::toNativeSeparators(file.absolutePath()).toStdWString());
    if (result.error != 0)
        throw PlatformError(QStringLiteral("Could not start %1: %2 (error %3)")
                                .arg(file.filePath(), QString::fromStdWString(result.message))
                                .arg(result.error));
}
#else
// posix_spawn rather than QProcess: it does not copy the launcher's memory map for the
// child, so the program is running a few milliseconds sooner, and it still reports a
// program the system will not run. The child gets a session of its own, so it outlives the
// launcher and whatever terminal started it.
void startProgram(const QFileInfo &file)
{
    const QByteArray program = QFile::encodeName(file.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(file.absolutePath());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigaddset(&mask, SIGPIPE);
    sigaddset(&mask, SIGCHLD);
    posix_spawnattr_setsigdefault(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char *const argv[] = {const_cast<char *>(program.constData()), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw PlatformError(QStringLiteral("Could not start %1: %2")
                                .arg(file.filePath(), QString::fromLocal8Bit(std::strerror(error))));
}
#endif
} // namespace

void DetachedPrograms::start(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        throw PlatformError(QStringLiteral("File not found: %1").arg(path));
#ifdef Q_OS_WIN
    // By its header, not its name: the minimizers are programs despite their extension.
    if (ProgramFile::inspect(path).kind != ProgramFile::Kind::Windows)
#else
    if (!file.isFile() || !file.isExecutable())
#endif
        throw PlatformError(QStringLiteral("Not a program: %1").arg(path));
    startProgram(file);
}
