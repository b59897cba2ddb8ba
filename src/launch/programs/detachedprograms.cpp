#include "launch/programs/detachedprograms.h"

#include "launch/programs/programfile.h"

#include <QDir>

namespace {
// Named from the game folder on, where the path starts there: "Orvalet/DATA_2.zlk is missing."
QString missing(const QString &path)
{
    // cleanPath drops a leading "./", so "./Orvalet/DATA_2.zlk" is shown without it.
    return QStringLiteral("%1 is missing.").arg(QDir::toNativeSeparators(QDir::cleanPath(path)));
}
} // namespace

void DetachedPrograms::start(const QString &path, Running running, Failed failed, SettingUp settingUp)
{
    const ProgramFile::Info program = ProgramFile::inspect(path);
    switch (program.kind) {
    case ProgramFile::Kind::Missing:
        failed(missing(path), Fault::Program);
        return;
    case ProgramFile::Kind::NotAFile:
    case ProgramFile::Kind::NotAProgram:
        failed(QString(), Fault::Program);
        return;
    case ProgramFile::Kind::Native:
#ifdef Q_OS_WIN
        failed(QString(), Fault::Program); // ProgramFile finds none there
#else
        startNative(path, std::move(running), std::move(failed));
#endif
        return;
    case ProgramFile::Kind::Windows:
        startWindowsProgram(path, program.machine == ProgramFile::Machine::X86, std::move(running),
                            std::move(failed), std::move(settingUp));
        return;
    }
}

std::optional<QString> DetachedPrograms::check(const QString &path, Fault *fault) const
{
    if (fault)
        *fault = Fault::Program;
    const ProgramFile::Info program = ProgramFile::inspect(path);
    switch (program.kind) {
    case ProgramFile::Kind::Missing:
        return missing(path);
    case ProgramFile::Kind::NotAFile:
    case ProgramFile::Kind::NotAProgram:
        return QString();
    case ProgramFile::Kind::Native:
        return std::nullopt;
    case ProgramFile::Kind::Windows:
        return checkWindowsProgram(path, program.machine, fault);
    }
    return QString();
}
