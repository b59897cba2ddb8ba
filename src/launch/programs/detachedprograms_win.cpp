#include "launch/programs/detachedprograms.h"

#include "launch/programs/createprocess.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

DetachedPrograms::DetachedPrograms() = default;
DetachedPrograms::~DetachedPrograms() = default;

namespace {
unsigned short imageMachine(ProgramFile::Machine machine)
{
    switch (machine) {
    case ProgramFile::Machine::X86: return IMAGE_FILE_MACHINE_I386;
    case ProgramFile::Machine::X64: return IMAGE_FILE_MACHINE_AMD64;
    case ProgramFile::Machine::Arm64: return IMAGE_FILE_MACHINE_ARM64;
    case ProgramFile::Machine::None: break;
    }
    return IMAGE_FILE_MACHINE_UNKNOWN;
}

QString processorName(ProgramFile::Machine machine)
{
    switch (machine) {
    case ProgramFile::Machine::X86: return QStringLiteral("32-bit x86");
    case ProgramFile::Machine::X64: return QStringLiteral("x64");
    case ProgramFile::Machine::Arm64: return QStringLiteral("ARM64");
    case ProgramFile::Machine::None: break;
    }
    return QStringLiteral("other");
}
} // namespace

// The header's processor, before either program starts: a minimizer started for a game this
// Windows cannot run would be left running alone. Other refusals are known only from the
// start itself.
std::optional<QString> DetachedPrograms::checkWindowsProgram(const QString &path, ProgramFile::Machine machine,
                                                             Fault *) const
{
    if (CreateProcessStart::runsMachine(imageMachine(machine)))
        return std::nullopt;
    return QStringLiteral("%1 is a program for %2 processors, which this Windows cannot run.")
        .arg(QFileInfo(path).fileName(), processorName(machine));
}

// CreateProcessW itself rather than QProcess::startDetached: it is the documented road for
// the window state, and it gives the system's own reason when a start fails.
void DetachedPrograms::startWindowsProgram(const QString &path, bool, Running running, Failed failed, SettingUp)
{
    const QFileInfo file(path);
    const CreateProcessStart::Result result = CreateProcessStart::startMinimized(
        QDir::toNativeSeparators(file.absoluteFilePath()).toStdWString(),
        QDir::toNativeSeparators(file.absolutePath()).toStdWString());
    if (result.error == 0) {
        running();
        return;
    }
    failed(QStringLiteral("%1 could not be started: %2 (error %3).")
               .arg(file.fileName(), QString::fromStdWString(result.message))
               .arg(result.error),
           Fault::Program);
}
