#include "platform/programs.h"

#include "platform/platformerror.h"

#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void DetachedPrograms::start(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        throw PlatformError(QStringLiteral("File not found: %1").arg(path));
    if (!file.isFile() || !file.isExecutable())
        throw PlatformError(QStringLiteral("Not a program: %1").arg(path));

    QProcess process;
    process.setProgram(file.absoluteFilePath());
    process.setArguments({});
    // The programs expect to run from their own folder, as they would from a shortcut.
    process.setWorkingDirectory(file.absolutePath());
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_SHOWMINIMIZED;
    });
#endif
    if (!process.startDetached())
        throw PlatformError(QStringLiteral("Could not start %1: %2").arg(path, process.errorString()));
}
