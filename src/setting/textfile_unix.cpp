#include "setting/textfile.h"
#include "setting/textfile_p.h"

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

// Whether this process may write the file; errno says why not.
bool mayWrite(const QByteArray &target)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The new file of a save, made beside the file by a name as relative as the file's own, and the
// one rule that tells a save's file by its name. It is locked while the save lasts, so another
// save tells it from the leftover of a save that was killed; one not renamed into place goes
// with the save.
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

    // Removes what saves killed part-way left beside `target`: a save under way holds its lock,
    // and one that has just ended has renamed its file away.
    static void removeLeftovers(const QByteArray &target);

private:
    static bool isNameOf(const QByteArray &entry, const QByteArray &fileName);

    static inline const QByteArray mark = ".new";
    QByteArray m_path;
    int m_fd = -1;
    int m_refusal = 0;
};

// The file's name, ".new" and a number in base 36.
bool Aside::isNameOf(const QByteArray &entry, const QByteArray &fileName)
{
    const QByteArray stem = fileName + mark;
    return entry.startsWith(stem) && entry.size() > stem.size() && entry.size() <= stem.size() + 7
        && std::all_of(entry.cbegin() + stem.size(), entry.cend(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

Aside::Aside(const QByteArray &target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_path = target + mark + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        m_fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno == EEXIST)
            continue;
        if (m_fd < 0)
            break;
        // Another save may have taken it for a leftover before the lock: then it is gone. A file
        // system that takes no locks has the save go on without one (and nothing removed).
        ::flock(m_fd, LOCK_EX);
        struct stat made;
        if (::fstat(m_fd, &made) != 0 || made.st_nlink > 0)
            return;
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
    bool whole = writeAll(m_fd, bytes) && ::fsync(m_fd) == 0;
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

void Aside::removeLeftovers(const QByteArray &target)
{
    const QByteArray folder = NativePath::folderOf(target);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray found(entry->d_name);
        if (!isNameOf(found, name))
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

enum class Way {
    Replace, // a new file renamed over the old one: a failed or killed save leaves the old line
    InPlace, // the folder refuses new files, but the file itself may be written
};

// Which way the save of `target` goes, given what its aside met; throws where neither can.
Way wayOfSave(const QString &path, const QByteArray &target, bool exists, Aside &aside)
{
    const int refusal = aside.made() ? 0 : aside.refusal();
    const QString reason = refusedByPermission(refusal) ? folderRefused(refusal) : QString();
    // Replacing the file by rename would also replace a read-only one; refuse that as a
    // direct write would.
    if (exists && !mayWrite(target)) {
        const int error = errno;
        aside.discard();
        cannotWrite(path, error, reason);
    }
    if (aside.made())
        return Way::Replace;
    if (exists && !reason.isEmpty())
        return Way::InPlace;
    cannotWrite(path, refusal, reason);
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

    Aside aside(target);
    switch (wayOfSave(path, target, exists, aside)) {
    case Way::InPlace:
        return Detail::overwriteInPlace(path, bytes);
    case Way::Replace:
        Aside::removeLeftovers(target);
        if (!aside.replace(target, bytes, exists ? std::optional<mode_t>(old.st_mode) : std::nullopt))
            cannotWrite(path, errno);
        return;
    }
}

} // namespace TextFile
