#include "launch/programs/detachedprograms.h"

#include "launch/programs/createprocess.h"

#include <QDir>
#include <QFileInfo>

DetachedPrograms::DetachedPrograms(QByteArrayList, const QString &) {}
DetachedPrograms::~DetachedPrograms() = default;

void DetachedPrograms::startNative(const QString &, Running, Failed failed)
{
    failed(QString(), Fault::Program); // never on Windows: no run bit, no #! there
}

// The system's own refusal, if any, is known only from the start itself.
std::optional<QString> DetachedPrograms::checkWindowsProgram(const QString &, bool) const
{
    return std::nullopt;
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
