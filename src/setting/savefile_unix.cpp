#include "setting/savefile.h"

#include "platform/eintr.h"
#include "platform/nativepath.h"
#include "setting/saveleftovers.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

// Not QSaveFile: it makes its file aside under the folder's absolute name as Qt decoded it,
// which for a name Qt cannot decode is a folder that does not exist.

namespace {
QString why(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool refusedByPermission(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

bool noRoom(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// Only what the folder holds is on the disk once the folder is: else a power cut just after
// the rename may bring the old file back. A folder that cannot be synced (some FUSE drives say
// EINVAL) leaves nothing to do: the new file is in its place already.
void syncFolderOf(const QByteArray &file)
{
    const QByteArray folder = NativePath::folderOf(file);
    const int fd = retryOnEintr([&] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        return;
    retryOnEintr([fd] { return ::fsync(fd); });
    ::close(fd);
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
        const ssize_t written
            = retryOnEintr([&] { return ::write(fd, bytes.constData() + done, size_t(bytes.size() - done)); });
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        done += written;
    }
    return true;
}

// Whether this process may write the file; errno says why not.
bool mayWrite(const QByteArray &target)
{
    const int fd
        = retryOnEintr([&] { return ::open(target.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The lock is only ever asked for without waiting: on a network file system a lock manager that
// hangs would hold the window.
enum class Lock { Held, Contended, NotKept };
Lock lockWithoutWaiting(int fd)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (retryOnEintr([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0)
            return Lock::Held;
        if (errno != EWOULDBLOCK)
            return Lock::NotKept;
        ::usleep(1000);
    }
    return Lock::Contended;
}
} // namespace

// The new file, made beside the file by a name as relative as the file's own (see
// SaveLeftovers). It is locked while the save lasts where the file system takes locks, so
// another save tells it from the leftover of a save that was killed.
struct SaveFile::Private
{
    QByteArray target; // the file the links lead to
    QByteArray name;
    int fd = -1;
    bool inPlaceToo = false; // the file is there and may be written, should the new file fail
    QByteArray written;      // what went into the new file, for a write in place

    ~Private() { discard(); }
    bool make();
    void discard();
};

bool SaveFile::Private::make()
{
    int contended = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = SaveLeftovers::nameBeside(target);
        fd = retryOnEintr(
            [this] { return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); });
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;
        // Only another save's sweep holds a lock on a file just made, and it is removing it as
        // a leftover: then another name. A file system that keeps no locks, or one that keeps
        // refusing, has the save go on without one (and its sweep removes nothing).
        const Lock lock = lockWithoutWaiting(fd);
        struct stat made;
        const bool named = ::fstat(fd, &made) == 0 && made.st_nlink > 0;
        if (named && (lock != Lock::Contended || ++contended > 3))
            return true;
        if (named)
            ::unlink(name.constData());
        ::close(fd);
        fd = -1;
        errno = EEXIST;
    }
    return false;
}

void SaveFile::Private::discard()
{
    if (fd < 0)
        return;
    ::unlink(name.constData());
    ::close(fd);
    fd = -1;
}

SaveFile::SaveFile(const QString &path) : m_path(path), d(std::make_unique<Private>()) {}

SaveFile::~SaveFile()
{
    cancel();
}

SaveFile::NewFile SaveFile::openNewFile()
{
    d->target = followed(QFile::encodeName(m_path));
    struct stat old;
    const bool exists = ::stat(d->target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        failed(why(EISDIR));
        return NewFile::Failed;
    }

    d->written.clear();
    d->inPlaceToo = false;
    const int refusal = d->make() ? 0 : errno;
    if (refusedByPermission(refusal))
        m_folderRefusal = why(refusal);
    m_driveFull = noRoom(refusal);
    // Only a regular file is ever replaced: a FIFO, device or socket in its place stays, as an
    // unreadable file does.
    if (exists && !S_ISREG(old.st_mode)) {
        d->discard();
        failed(QStringLiteral("it is not a regular file"));
        return NewFile::Failed;
    }
    // Replacing the file by rename would also replace a read-only one; refuse that as a
    // direct write would.
    if (exists && !mayWrite(d->target)) {
        const int error = errno;
        d->discard();
        failed(why(error));
        return NewFile::Failed;
    }
    if (d->fd < 0) {
        failed(why(refusal));
        if (exists && m_driveFull)
            return NewFile::NoRoom;
        return exists && !m_folderRefusal.isEmpty() ? NewFile::RefusedByFolder : NewFile::Failed;
    }
    d->inPlaceToo = exists && m_directWriteFallback;
    SaveLeftovers::removeBeside(d->target, d->name);
    if (exists)
        ::fchmod(d->fd, old.st_mode & 07777);
    return NewFile::Made;
}

bool SaveFile::writeNewFile(const QByteArray &bytes)
{
    d->written += bytes;
    if (writeAll(d->fd, bytes))
        return true;
    const int error = errno;
    m_driveFull = noRoom(error);
    // The line may still fit the blocks the file has.
    if (m_driveFull && d->inPlaceToo) {
        m_direct = std::exchange(d->written, QByteArray());
        d->discard();
        m_road = Road::Direct;
        return true;
    }
    cancel();
    return failed(why(error));
}

bool SaveFile::commitNewFile()
{
    // The lock stays on a second descriptor until the file has its final name.
    const int lock = ::dup(d->fd);
    // A full disk may show only at the sync.
    bool whole = retryOnEintr([this] { return ::fsync(d->fd); }) == 0;
    int error = whole ? 0 : errno;
    if (::close(d->fd) != 0 && whole) {
        whole = false;
        error = errno;
    }
    d->fd = -1;
    if (whole && ::rename(d->name.constData(), d->target.constData()) != 0) {
        whole = false;
        error = errno;
    }
    if (!whole)
        ::unlink(d->name.constData());
    if (lock >= 0)
        ::close(lock);
    if (whole) {
        syncFolderOf(d->target);
        return true;
    }
    // A drive that shows itself full only at the sync, or a folder that refuses the rename alone
    // (another user's file in a sticky shared folder): the file itself may still be written.
    m_driveFull = noRoom(error);
    if (d->inPlaceToo && (m_driveFull || error == EPERM || error == EACCES)) {
        m_direct = std::exchange(d->written, QByteArray());
        return commitDirect();
    }
    return failed(why(error));
}

QString SaveFile::syncFailure(QFile &file)
{
    const int fd = file.handle();
    return retryOnEintr([fd] { return ::fsync(fd); }) == 0 ? QString() : why(errno);
}

void SaveFile::cancelNewFile()
{
    d->discard();
}
