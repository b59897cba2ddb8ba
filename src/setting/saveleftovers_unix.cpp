#include "setting/saveleftovers.h"

#include "platform/eintr.h"
#include "platform/nativepath.h"

#include <QRandomGenerator>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SaveLeftovers {

namespace {
const QByteArray mark = "~zelk-orvalet-save-";
constexpr int digits = 16;

QByteArray stemOf(const QByteArray &fileName)
{
    return '.' + fileName + mark;
}

bool isNameOf(const QByteArray &entry, const QByteArray &fileName)
{
    const QByteArray stem = stemOf(fileName);
    return entry.size() == stem.size() + digits && entry.startsWith(stem)
        && std::all_of(entry.cbegin() + stem.size(), entry.cend(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
} // namespace

QByteArray nameBeside(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + stemOf(target.mid(slash + 1))
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(digits, '0');
}

void removeBeside(const QByteArray &target, const QByteArray &own)
{
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    const QByteArray ownName = own.mid(own.lastIndexOf('/') + 1);
    DIR *dir = ::opendir(NativePath::folderOf(target).constData());
    if (!dir)
        return;
    const int folder = ::dirfd(dir);
    // A drive that keeps no owners (FAT, exFAT, NTFS mounted without them) shows every file as
    // one user's, the save's own new file too: there that user's files are this user's.
    struct stat mine;
    const uid_t shown = ::fstatat(folder, ownName.constData(), &mine, AT_SYMLINK_NOFOLLOW) == 0 ? mine.st_uid : ::geteuid();
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray found(entry->d_name);
        if (found == ownName || !isNameOf(found, name))
            continue;
        struct stat named, held;
        if (::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
            || (named.st_uid != ::geteuid() && named.st_uid != shown) || named.st_nlink != 1)
            continue;
        // Opened for writing: NFS grants an exclusive lock only on such a descriptor.
        const int fd = retryOnEintr(
            [&] { return ::openat(folder, entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
        if (fd < 0)
            continue;
        // Still the file looked at, and still under that name once locked: a save that has just
        // ended has renamed it away.
        struct stat still;
        if (retryOnEintr([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0 && ::fstat(fd, &held) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino
            && ::fstatat(folder, entry->d_name, &still, AT_SYMLINK_NOFOLLOW) == 0 && still.st_dev == held.st_dev
            && still.st_ino == held.st_ino)
            ::unlinkat(folder, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace SaveLeftovers
