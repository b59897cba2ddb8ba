#include "launch/programs/detachedprograms.h"

#include "launch/programs/createprocess.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

DetachedPrograms::DetachedPrograms(CreateProcessStart::Roads roads) : m_roads(std::move(roads)) {}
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
void DetachedPrograms::startWindowsProgram(const QString &path, bool bits32, Running running, Failed failed, SettingUp)
{
    const QFileInfo file(path);
    const CreateProcessStart::Result result = CreateProcessStart::startMinimized(
        QDir::toNativeSeparators(file.absoluteFilePath()).toStdWString(),
        QDir::toNativeSeparators(file.absolutePath()).toStdWString(), m_roads);
    if (result.error == 0) {
        running();
        return;
    }
    const QString said = QStringLiteral("%1 (error %2)").arg(QString::fromStdWString(result.message)).arg(result.error);
    // A 32-bit program this Windows said it runs, refused in words that name no cause: under
    // Wine, the sign of a Wine without its 32-bit part, whose failure it is.
    if (bits32 && CreateProcessStart::runsInWine() && CreateProcessStart::missesThe32BitPart(result.error)) {
        failed(QStringLiteral("%1 is a 32-bit Windows program and did not start: the Wine in use cannot run "
                              "32-bit programs (package wine32); Windows said: %2.").arg(file.fileName(), said),
               Fault::Wine);
        return;
    }
    failed(QStringLiteral("%1 could not be started: %2.").arg(file.fileName(), said), Fault::Program);
}
