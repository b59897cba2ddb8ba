#include "platform/textfile.h"

#include "platform/nativepath.h"
#include "platform/platformerror.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Not QSaveFile: it makes its file aside under the folder's absolute name as Qt decoded it,
// which for a name Qt cannot decode is a folder that does not exist.

namespace TextFile {

QString storedAt(const QString &path)
{
    return path;
}

namespace {
QString why(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void cannotWrite(const QString &path, int error, const QString &reason = QString())
{
    throw PlatformError(QStringLiteral("Cannot write %1: %2").arg(path, why(error)), reason);
}

bool refusedByPermission(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

QString folderRefused(int error)
{
    return QStringLiteral("The game folder cannot be written: %1.").arg(why(error));
}

// Where a link leads, so that the file it names is replaced and the link stays.
QByteArray followed(QByteArray path)
{
    for (int depth = 0; depth < 40; ++depth) {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return path;
        target.truncate(length);
        path = target.startsWith('/') ? target : NativePath::folderOf(path) + '/' + target;
    }
    return path;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        done += written;
    }
    return true;
}

const QByteArray asideMark = ".new";

// Made new beside the file, by a name as relative as the file's own: the file's name, ".new" and
// a number in base 36. It is locked while the save lasts, so another save tells it from the
// leftover of a save that was killed. -1 with errno set when the folder refuses it.
int makeAside(const QByteArray &target, QByteArray &aside)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        aside = target + asideMark + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(aside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fd;
        // Another save may have taken it for a leftover before the lock: then it is gone. A file
        // system that takes no locks has the save go on without one (and nothing removed).
        ::flock(fd, LOCK_EX);
        struct stat made;
        if (::fstat(fd, &made) != 0 || made.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool isAsideOf(const QByteArray &entry, const QByteArray &name)
{
    const QByteArray stem = name + asideMark;
    return entry.startsWith(stem) && entry.size() > stem.size() && entry.size() <= stem.size() + 7
        && std::all_of(entry.cbegin() + stem.size(), entry.cend(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Removes what saves killed part-way left beside the file; a save under way holds its lock, and
// one that has just ended has renamed its file away.
void removeLeftovers(const QByteArray &target)
{
    const QByteArray folder = NativePath::folderOf(target);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray found(entry->d_name);
        if (!isAsideOf(found, name))
            continue;
        const QByteArray path = folder + '/' + found;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
            && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

// Whether this process may write the file; errno says why not.
bool mayWrite(const QByteArray &target)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
} // namespace

void writeLine(const QString &path, const QString &text)
{
    const QByteArray bytes = Detail::lineBytes(text);
    const QByteArray target = followed(QFile::encodeName(path));
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        cannotWrite(path, EISDIR);

    QByteArray aside;
    const int fd = makeAside(target, aside);
    const int refusal = fd < 0 ? errno : 0;
    const QString reason = refusedByPermission(refusal) ? folderRefused(refusal) : QString();
    // Replacing the file by rename would also replace a read-only one; refuse that as a
    // direct write would.
    if (exists && !mayWrite(target)) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(aside.constData());
        }
        cannotWrite(path, error, reason);
    }
    if (fd < 0) {
        if (exists && !reason.isEmpty())
            return Detail::overwriteInPlace(path, bytes);
        cannotWrite(path, refusal, reason);
    }

    removeLeftovers(target);

    // Renamed over the old file only once it is whole on disk, so a failed or killed write
    // leaves the old line. A full disk may show only at the sync. The lock is held, on a
    // second descriptor, until the file has its final name.
    const int lock = ::dup(fd);
    if (exists)
        ::fchmod(fd, old.st_mode & 07777);
    bool whole = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = whole ? 0 : errno;
    if (::close(fd) != 0 && whole) {
        whole = false;
        error = errno;
    }
    if (whole && ::rename(aside.constData(), target.constData()) != 0) {
        whole = false;
        error = errno;
    }
    if (!whole)
        ::unlink(aside.constData());
    if (lock >= 0)
        ::close(lock);
    if (!whole)
        cannotWrite(path, error);
}

} // namespace TextFile
