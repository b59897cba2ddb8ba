#include "platform/programs.h"

#include "platform/programfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QProcess>
#include <windows.h>
class WineStarts
{
};
#else
#include <cerrno>
#include <cstring>
#include <unistd.h>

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
// The program's absolute path in bytes, empty when the working folder cannot be read. A
// relative path is joined to the working folder as the system has it: the folder's name may be
// one that Qt cannot decode.
QByteArray nativeAbsolutePath(const QFileInfo &file)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(file.filePath()));
    if (path.startsWith('/'))
        return path;
    QByteArray folder(4096, Qt::Uninitialized);
    while (!::getcwd(folder.data(), size_t(folder.size()))) {
        if (errno != ERANGE)
            return {};
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qsizetype(std::strlen(folder.constData())));
    return (folder == "/" ? folder : folder + '/') + path;
}

bool startNative(const QFileInfo &file)
{
    const QByteArray program = nativeAbsolutePath(file);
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
