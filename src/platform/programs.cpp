#include "platform/programs.h"

#include "platform/programfile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QProcess>
#include <windows.h>
class WineStarts
{
};
#else
#include "platform/spawn.h"
#include "platform/winestart.h"
#endif

namespace {
#ifdef Q_OS_WIN
bool startProgram(const QFileInfo &file)
{
    QProcess process;
    process.setProgram(file.absoluteFilePath());
    process.setArguments({});
    process.setWorkingDirectory(file.absolutePath());
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_SHOWMINIMIZED;
    });
    return process.startDetached();
}
#else
// From the path's bytes: the launcher's folder may have a name that Qt cannot decode.
bool startNative(const QFileInfo &file)
{
    const QByteArray program = absoluteNativePath(QFile::encodeName(file.filePath()));
    if (program.isEmpty())
        return false;
    SpawnRequest request;
    request.argv = {program};
    request.folder = program.left(qMax(qsizetype(1), program.lastIndexOf('/')));
    pid_t pid = 0;
    return spawnDetached(request, &pid) == 0;
}
#endif
} // namespace

DetachedPrograms::DetachedPrograms()
#ifndef Q_OS_WIN
    : m_wine(std::make_unique<WineStarts>())
#endif
{
}

DetachedPrograms::~DetachedPrograms() = default;

void DetachedPrograms::start(const QString &path, Running running, Failed failed)
{
    const ProgramFile::Info program = ProgramFile::inspect(path);
    const QFileInfo file(path);
    switch (program.kind) {
    case ProgramFile::Kind::Missing:
    case ProgramFile::Kind::NotAFile:
    case ProgramFile::Kind::NotAProgram:
        failed(QString());
        return;
#ifdef Q_OS_WIN
    case ProgramFile::Kind::Native:
    case ProgramFile::Kind::Windows:
        startProgram(file) ? running() : failed(QString());
        return;
#else
    case ProgramFile::Kind::Native:
        startNative(file) ? running() : failed(QString());
        return;
    case ProgramFile::Kind::Windows:
        m_wine->start(path, program.machine == ProgramFile::Machine::X86, std::move(running), std::move(failed));
        return;
#endif
    }
}
