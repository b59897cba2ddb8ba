#include "setting/textfile.h"
#include "setting/textfile_p.h"

#include "platform/eintr.h"
#include "platform/nativepath.h"
#include "platform/platformerror.h"
#include "setting/saveleftovers.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Not QSaveFile: it makes its file aside under the folder's absolute name as Qt decoded it,
// which for a name Qt cannot decode is a folder that does not exist.

namespace TextFile {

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
    const int fd = retryOnEintr([&] { return ::open(target.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The new file of a save, made beside the file by a name as relative as the file's own (see
// SaveLeftovers). It is locked while the save lasts where the file system takes locks, so
// another save tells it from the leftover of a save that was killed; one not renamed into place
// goes with the save.
class Aside
{
public:
    explicit Aside(const QByteArray &target);
    ~Aside();
    Aside(const Aside &) = delete;
    Aside &operator=(const Aside &) = delete;

    bool made() const { return m_fd >= 0; }
    // Why it could not be made, as errno.
    int refusal() const { return m_refusal; }
    // `bytes` whole on disk under the aside's name, then renamed over the target, the lock held
    // until then; errno on failure.
    bool replace(const QByteArray &target, const QByteArray &bytes, std::optional<mode_t> mode);
    void discard();

    const QByteArray &path() const { return m_path; }

private:
    QByteArray m_path;
    int m_fd = -1;
    int m_refusal = 0;
};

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

Aside::Aside(const QByteArray &target)
{
    int contended = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_path = SaveLeftovers::nameBeside(target);
        m_fd = retryOnEintr(
            [this] { return ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); });
        if (m_fd < 0 && errno == EEXIST)
            continue;
        if (m_fd < 0)
            break;
        // Only another save's sweep holds a lock on a file just made, and it is removing it as
        // a leftover: then another name. A file system that keeps no locks, or one that keeps
        // refusing, has the save go on without one (and its sweep removes nothing).
        const Lock lock = lockWithoutWaiting(m_fd);
        struct stat made;
        const bool named = ::fstat(m_fd, &made) == 0 && made.st_nlink > 0;
        if (named && (lock != Lock::Contended || ++contended > 3))
            return;
        if (named)
            ::unlink(m_path.constData());
        ::close(m_fd);
        m_fd = -1;
        errno = EEXIST;
    }
    m_refusal = errno;
}

Aside::~Aside()
{
    discard();
}

void Aside::discard()
{
    if (m_fd < 0)
        return;
    ::unlink(m_path.constData());
    ::close(m_fd);
    m_fd = -1;
}

bool Aside::replace(const QByteArray &target, const QByteArray &bytes, std::optional<mode_t> mode)
{
    // The lock stays on a second descriptor until the file has its final name.
    const int lock = ::dup(m_fd);
    if (mode)
        ::fchmod(m_fd, *mode & 07777);
    // A full disk may show only at the sync.
    bool whole = writeAll(m_fd, bytes) && retryOnEintr([this] { return ::fsync(m_fd); }) == 0;
    int error = whole ? 0 : errno;
    if (::close(m_fd) != 0 && whole) {
        whole = false;
        error = errno;
    }
    m_fd = -1;
    if (whole && ::rename(m_path.constData(), target.constData()) != 0) {
        whole = false;
        error = errno;
    }
    if (!whole)
        ::unlink(m_path.constData());
    if (lock >= 0)
        ::close(lock);
    errno = error;
    return whole;
}

enum class Way {
    Replace, // a new file renamed over the old one: a failed or killed save leaves the old line
    InPlace, // the folder refuses new files, but the file itself may be written
};

// Which way the save of `target` goes, given what its aside met; throws where neither can.
Way wayOfSave(const QString &path, const QByteArray &target, const struct stat *old, Aside &aside)
{
    const int refusal = aside.made() ? 0 : aside.refusal();
    const QString reason = refusedByPermission(refusal) ? folderRefused(refusal) : QString();
    // Only a regular file is ever replaced: a FIFO, device or socket in its place stays, as an
    // unreadable file does.
    if (old && !S_ISREG(old->st_mode)) {
        aside.discard();
        throw PlatformError(QStringLiteral("Cannot write %1: it is not a regular file").arg(path), reason);
    }
    // Replacing the file by rename would also replace a read-only one; refuse that as a
    // direct write would.
    if (old && !mayWrite(target)) {
        const int error = errno;
        aside.discard();
        cannotWrite(path, error, reason);
    }
    if (aside.made())
        return Way::Replace;
    if (old && !reason.isEmpty())
        return Way::InPlace;
    cannotWrite(path, refusal, reason);
}
} // namespace

// Opened without waiting, so a FIFO cannot hold the start, and only a regular file by what the
// open descriptor is: a FIFO, device or socket put there reads as a file that cannot be read.
QByteArray Detail::contentOf(const QString &path)
{
    auto cannotRead = [&path](const QString &why) {
        throw PlatformError(QStringLiteral("Cannot read %1: %2").arg(path, why));
    };
    const QByteArray name = QFile::encodeName(path);
    const int fd = retryOnEintr([&name] { return ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0)
        cannotRead(why(errno));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat opened;
    if (::fstat(fd, &opened) != 0)
        cannotRead(why(errno));
    if (S_ISDIR(opened.st_mode))
        cannotRead(QStringLiteral("it is a folder"));
    if (!S_ISREG(opened.st_mode))
        cannotRead(QStringLiteral("it is not a regular file"));
    QByteArray bytes;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = retryOnEintr([&] { return ::read(fd, chunk.data(), size_t(chunk.size())); });
        if (got < 0)
            cannotRead(why(errno));
        if (got == 0)
            return bytes;
        bytes.append(chunk.constData(), got);
    }
}

void writeLine(const QString &path, const QString &text)
{
    const QByteArray bytes = Detail::lineBytes(text);
    const QByteArray target = followed(QFile::encodeName(path));
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        cannotWrite(path, EISDIR);

    Aside aside(target);
    switch (wayOfSave(path, target, exists ? &old : nullptr, aside)) {
    case Way::InPlace:
        return Detail::overwriteInPlace(path, bytes);
    case Way::Replace:
        SaveLeftovers::removeBeside(target, aside.path());
        if (!aside.replace(target, bytes, exists ? std::optional<mode_t>(old.st_mode) : std::nullopt))
            cannotWrite(path, errno);
        return;
    }
}

} // namespace TextFile
