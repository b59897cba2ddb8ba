#include "startup/applicationfolder.h"
#include "startup/applicationfolder_p.h"

#include "platform/nativepath.h"
#include "platform/platformerror.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ApplicationFolder {

using Detail::notFound;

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
    return NativePath::folderOf(path);
}

QString enter(const char *executable)
{
    if (::chdir(locate(executable).constData()) != 0)
        notFound(QString::fromLocal8Bit(std::strerror(errno)));
    return QStringLiteral(".");
}

QString enterNamed(const QByteArray &folder)
{
    if (::chdir(folder.constData()) != 0) {
        throw PlatformError(QStringLiteral("The game folder %1 could not be entered: %2")
                                .arg(QFile::decodeName(folder), QString::fromLocal8Bit(std::strerror(errno))));
    }
    return QStringLiteral(".");
}

QByteArray identity()
{
    // The same folder may be reached by other paths (a bind mount, a second mount of the disk);
    // its device and inode are one.
    struct stat folder;
    if (::stat(".", &folder) != 0)
        return {};
    return QByteArray::number(quint64(folder.st_dev)) + ':' + QByteArray::number(quint64(folder.st_ino));
}

} // namespace ApplicationFolder
