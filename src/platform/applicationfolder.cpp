#include "platform/applicationfolder.h"

#include "platform/platformerror.h"

#include <QCoreApplication>
#include <QDir>

#ifdef Q_OS_LINUX
#include "platform/spawn.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace ApplicationFolder {

namespace {
[[noreturn]] void notFound(const QString &why)
{
    throw PlatformError(QStringLiteral("The launcher's own folder could not be found: %1").arg(why));
}
} // namespace

#ifdef Q_OS_LINUX
// The executable's path as the kernel has it, in bytes: no decoding can lose a byte of it.
QByteArray locate(const char *executable)
{
    QByteArray path(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(executable, path.data(), size_t(path.size()));
        if (length < 0)
            notFound(QString::fromLocal8Bit(std::strerror(errno)));
        if (length < path.size()) {
            path.truncate(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    if (!path.startsWith('/'))
        notFound(QStringLiteral("no absolute path for the program"));
    return folderOfNativePath(path);
}

QString enter(const char *executable)
{
    if (::chdir(locate(executable).constData()) != 0)
        notFound(QString::fromLocal8Bit(std::strerror(errno)));
    return QStringLiteral(".");
}

QByteArray identity()
{
    QByteArray folder(4096, Qt::Uninitialized);
    while (!::getcwd(folder.data(), size_t(folder.size())) && errno == ERANGE)
        folder.resize(folder.size() * 2);
    return QByteArray(folder.constData());
}
#else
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
#endif

} // namespace ApplicationFolder
