#include "launch/programs/wineprefix.h"

#include "launch/programs/winecommand.h"
#include "launch/programs/wineinstall.h"
#include "platform/homefolder.h"
#include "platform/nativepath.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Wine {

namespace {
bool hasKind(const QByteArray &path, mode_t kind)
{
    struct stat s;
    return ::stat(path.constData(), &s) == 0 && (s.st_mode & S_IFMT) == kind;
}
} // namespace

QByteArray prefixOf(const QByteArray &folder)
{
    QByteArray candidate = folder;
    for (;;) {
        struct stat s;
        // Wine refuses a prefix that belongs to someone else.
        if (hasKind(candidate + "/system.reg", S_IFREG) && hasKind(candidate + "/drive_c", S_IFDIR)
            && ::stat(candidate.constData(), &s) == 0 && s.st_uid == ::geteuid())
            return candidate;
        if (candidate == "/" || candidate.isEmpty())
            return {};
        candidate = NativePath::folderOf(candidate);
    }
}

QByteArray prefixIn(const QByteArrayList &environment)
{
    const QByteArray prefix = valueOf(environment, "WINEPREFIX");
    if (!prefix.isEmpty())
        return prefix;
    // Where Wine itself looks without HOME: a prefix missed here would be set up inside
    // `wine start`, under its deadline.
    const QByteArray home = HomeFolder::of(valueOf(environment, "HOME"));
    return home.isEmpty() ? QByteArray() : home + "/.wine";
}

namespace {
// The set-up's own program, by the name Wine gives its process.
bool runsSetUpIn(const struct stat &prefix)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(proc)) {
        const QByteArray pid(entry->d_name);
        bool number = false;
        pid.toInt(&number);
        struct stat owner;
        if (!number || ::stat(("/proc/" + pid).constData(), &owner) != 0 || owner.st_uid != ::geteuid())
            continue;
        QFile comm(QString::fromLatin1("/proc/" + pid + "/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll() != "wineboot.exe\n")
            continue;
        QFile environ(QString::fromLatin1("/proc/" + pid + "/environ"));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        const QByteArray itsPrefix = prefixIn(environ.readAll().split('\0'));
        struct stat its;
        if (!itsPrefix.isEmpty() && ::stat(itsPrefix.constData(), &its) == 0 && its.st_dev == prefix.st_dev
            && its.st_ino == prefix.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}
} // namespace

bool setUpUnderWay(const QByteArray &prefix)
{
    struct stat folder;
    if (prefix.isEmpty() || !hasKind(prefix + "/.update-timestamp", S_IFREG) || ::stat(prefix.constData(), &folder) != 0)
        return false;
    return !hasKind(prefix + "/system.reg", S_IFREG) || runsSetUpIn(folder);
}

bool setsPrefixUp(const QByteArray &prefix, const QByteArray &wine)
{
    if (prefix.isEmpty())
        return false;
    // As Wine reads it: a missing file means a prefix never set up; one it cannot open otherwise
    // it leaves as it is (and says why, if that stops it).
    const int fd = ::open((prefix + "/.update-timestamp").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    char stamp[64];
    const ssize_t length = ::read(fd, stamp, sizeof stamp - 1);
    ::close(fd);
    if (length < 0)
        return false;
    stamp[length] = '\0';
    if (std::strncmp(stamp, "disable", 7) == 0)
        return false;
    const QByteArray inf = wineInfOf(wine);
    struct stat s;
    const bool outOfDate = !inf.isEmpty() && ::stat(inf.constData(), &s) == 0
        && std::strtoull(stamp, nullptr, 10) != static_cast<unsigned long long>(s.st_mtime);
    // The stamp's own answer first: a set-up under way is looked for among every process.
    return outOfDate || setUpUnderWay(prefix);
}

QByteArray readOnlyPlaceOf(const QByteArray &prefix)
{
    QByteArray place = prefix;
    while (!place.isEmpty()) {
        struct statvfs drive;
        if (::statvfs(place.constData(), &drive) == 0)
            return (drive.f_flag & ST_RDONLY) ? place : QByteArray();
        if (errno != ENOENT && errno != ENOTDIR)
            return {};
        if (place == "/")
            break;
        place = NativePath::folderOf(place);
    }
    return {};
}

SetUpStamp SetUpStamp::of(const QByteArray &prefix)
{
    SetUpStamp stamp;
    stamp.m_exists = !prefix.isEmpty() && ::stat((prefix + "/.update-timestamp").constData(), &stamp.m_state) == 0;
    return stamp;
}

bool SetUpStamp::changedSince(const SetUpStamp &before) const
{
    if (m_exists != before.m_exists)
        return m_exists;
    return m_exists
        && (m_state.st_ino != before.m_state.st_ino || m_state.st_size != before.m_state.st_size
            || m_state.st_mtim.tv_sec != before.m_state.st_mtim.tv_sec
            || m_state.st_mtim.tv_nsec != before.m_state.st_mtim.tv_nsec);
}

} // namespace Wine
