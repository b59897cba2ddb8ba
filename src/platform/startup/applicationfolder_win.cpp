#include "platform/startup/applicationfolder.h"

#include "platform/platformerror.h"

#include <QCoreApplication>
#include <QDir>

namespace ApplicationFolder {

namespace {
[[noreturn]] void notFound(const QString &why)
{
    throw PlatformError(QStringLiteral("The launcher's own folder could not be found: %1").arg(why));
}
} // namespace

// Elsewhere Qt's own answer holds every name the system can give a folder.
QString enter(const char *)
{
    const QString folder = QCoreApplication::applicationDirPath();
    if (folder.isEmpty())
        notFound(QStringLiteral("the system did not say where the program is"));
    if (!QDir::setCurrent(folder))
        notFound(QStringLiteral("%1 cannot be entered").arg(QDir::toNativeSeparators(folder)));
    return QStringLiteral(".");
}

QByteArray identity()
{
    // File names are matched without regard to case there.
    return QDir::currentPath().toCaseFolded().toUtf8();
}

} // namespace ApplicationFolder
