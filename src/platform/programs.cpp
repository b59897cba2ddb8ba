#include "platform/programs.h"

#include "platform/programfile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include "platform/winstart.h"

#include <QDir>
#else
#include "platform/spawn.h"
#include "platform/winestart.h"
#endif

namespace {
#ifdef Q_OS_WIN
// CreateProcessW itself rather than QProcess::startDetached: it is the documented road for
// the window state, and it gives the system's own reason when a start fails. Returns that
// reason, empty once the program runs.
QString startProgram(const QFileInfo &file)
{
    const WinStart::Result result = WinStart::startMinimized(
        QDir::toNativeSeparators(file.absoluteFilePath()).toStdWString(),
        QDir::toNativeSeparators(file.absolutePath()).toStdWString());
    if (result.error == 0)
        return {};
    return QStringLiteral("%1 could not be started: %2 (error %3).")
        .arg(file.fileName(), QString::fromStdWString(result.message))
        .arg(result.error);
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
    request.folder = folderOfNativePath(program);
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
    case ProgramFile::Kind::Native: // never on Windows: no run bit, no #! there
        failed(QString());
        return;
    case ProgramFile::Kind::Windows:
        if (const QString reason = startProgram(file); reason.isEmpty())
            running();
        else
            failed(reason);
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
