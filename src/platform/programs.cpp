#include "platform/programs.h"

#include "platform/platformerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QProcess>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <unistd.h>
extern char **environ;
#endif

namespace {
#ifdef Q_OS_WIN
void startProgram(const QFileInfo &file)
{
    QProcess process;
    process.setProgram(file.absoluteFilePath());
    process.setArguments({});
    process.setWorkingDirectory(file.absolutePath());
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_SHOWMINIMIZED;
    });
    if (!process.startDetached())
        throw PlatformError(QStringLiteral("Could not start %1: %2").arg(file.filePath(), process.errorString()));
}
#else
// posix_spawn rather than QProcess: it does not copy the launcher's memory map for the
// child, so the program is running a few milliseconds sooner, and it still reports a
// program the system will not run. The child gets a session of its own, so it outlives the
// launcher and whatever terminal started it.
// The program's absolute path in bytes. A relative path is joined to the working folder as
// the system has it: the folder's name may be one that Qt cannot decode.
QByteArray nativeAbsolutePath(const QFileInfo &file)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(file.filePath()));
    if (path.startsWith('/'))
        return path;
    QByteArray folder(4096, Qt::Uninitialized);
    while (!::getcwd(folder.data(), size_t(folder.size()))) {
        if (errno != ERANGE)
            throw PlatformError(QStringLiteral("Could not start %1: %2")
                                    .arg(file.filePath(), QString::fromLocal8Bit(std::strerror(errno))));
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qsizetype(std::strlen(folder.constData())));
    return (folder == "/" ? folder : folder + '/') + path;
}

void startProgram(const QFileInfo &file)
{
    const QByteArray program = nativeAbsolutePath(file);
    const QByteArray folder = program.left(qMax(qsizetype(1), program.lastIndexOf('/')));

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
    if (!file.isFile() || !file.isExecutable())
        throw PlatformError(QStringLiteral("Not a program: %1").arg(path));
    startProgram(file);
}
