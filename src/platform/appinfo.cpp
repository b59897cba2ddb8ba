/*
 * Combines build-time constants with a given folder, whose trailing slashes go because paths are
 * made by plain concatenation.
 */
#include "platform/appinfo.h"

#include "platform/buildinfo.h"

AppInfo AppInfo::forDirectory(const QString &directory)
{
    AppInfo info;
    info.directory = directory;
    // "/games//" becomes "/games"; the size test keeps a lone "/" from becoming empty.
    while (info.directory.size() > 1 && info.directory.endsWith(QLatin1Char('/')))
        info.directory.chop(1);
    info.title = QStringLiteral(ORVALET_TITLE);
    info.major = ORVALET_VERSION_MAJOR;
    info.minor = ORVALET_VERSION_MINOR;
    info.revision = ORVALET_VERSION_PATCH;
    info.contact = QStringLiteral(ORVALET_CONTACT);
    return info;
}

QString AppInfo::versionText() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision);
}

QString AppInfo::path(const QString &tail) const
{
    return directory + tail;
}
