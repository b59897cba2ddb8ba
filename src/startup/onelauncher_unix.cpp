#include "startup/onelauncher.h"
#include "startup/onelauncher_p.h"

#include "platform/nativepath.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A folder of the player's own that no one else may write in.
bool isPrivate(const QByteArray &folder)
{
    struct stat info;
    return ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
           && (info.st_mode & 077) == 0;
}

QByteArray runtimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivate(runtime))
        return runtime;
    const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/orvalet-" + QByteArray::number(::getuid());
    ::mkdir(own.constData(), 0700);
    return isPrivate(own) ? own : QByteArray();
}

bool socketAddress(const QByteArray &path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

} // namespace

// flock() rather than QLockFile: the kernel drops it with its holder, so there is no stale
// lock to judge, and taking it costs no disk sync before the window can map. On the folder
// itself, which needs no write access and is the same folder however it is reached.
OneLauncherPerFolder::Lock OneLauncherPerFolder::lock()
{
    const auto take = [this](int fd) {
        if (fd < 0)
            return Lock::None;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lock = fd;
            return Lock::Taken;
        }
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Lock::Held : Lock::None;
    };
    const Lock onFolder = take(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (onFolder != Lock::None)
        return onFolder;
    // A file system that locks no folder (NFS locks only what is open for writing): a file in
    // the runtime folder, which only launchers sharing that folder see.
    if (m_socketPath.isEmpty())
        return Lock::None;
    const QByteArray path = m_socketPath.chopped(int(sizeof ".sock") - 1) + ".lock";
    return take(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

// An open file description's lock (F_OFD_SETLK): closing another descriptor of the file, as
// a read of it may, does not let it go.
OneLauncherPerFolder::Lock OneLauncherPerFolder::lockAcrossBuilds()
{
    const QByteArray name = NativePath::matchCase(".", "orvalet.exe");
    int file = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    const bool writable = file >= 0;
    if (!writable)
        file = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (file < 0)
        return Lock::None; // no Windows build in this folder
    struct flock byte = {};
    byte.l_type = F_WRLCK;
    byte.l_whence = SEEK_SET;
    byte.l_start = off_t(OneLauncherDetail::acrossBuildsByte);
    byte.l_len = 1;
    if (writable && ::fcntl(file, F_OFD_SETLK, &byte) == 0) {
        m_acrossBuilds = file;
        return Lock::Taken;
    }
    const bool held = writable ? (errno == EAGAIN || errno == EACCES)
                               : ::fcntl(file, F_OFD_GETLK, &byte) == 0 && byte.l_type != F_UNLCK;
    ::close(file);
    return held ? Lock::Held : Lock::None;
}

OneLauncherPerFolder::Claim OneLauncherPerFolder::claim()
{
    if (m_key.isEmpty())
        return Claim::Held;
    const QByteArray runtime = runtimeFolder();
    if (!runtime.isEmpty())
        m_socketPath = runtime + "/orvalet-" + m_key + ".sock";
    Lock got = lock();
    if (got == Lock::Held) {
        // Never blocks: a holder too busy to take the request (its queue full) or not yet
        // listening (it has the lock but has not bound its socket yet) is tried again for a
        // short while only, and one that has gone meanwhile leaves the folder to this one.
        sockaddr_un address;
        const bool reachable = !m_socketPath.isEmpty() && socketAddress(m_socketPath, &address);
        bool asked = false, busy = false;
        OneLauncherDetail::tryForASecond([&] {
            if (reachable) {
                const int request = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                const int result =
                    request < 0 ? -1 : ::connect(request, reinterpret_cast<const sockaddr *>(&address), sizeof address);
                const int error = errno;
                if (request >= 0)
                    ::close(request);
                if (result == 0)
                    return asked = true;
                busy = busy || error == EAGAIN;
            }
            got = lock();
            return got != Lock::Held;
        });
        // A holder whose queue is full has requests waiting: it comes forward for those.
        if (asked || (got == Lock::Held && busy))
            return Claim::AskedForward;
        if (got == Lock::Held)
            return Claim::HeldUnreached;
    }
    if (got == Lock::Taken) {
        // A Windows build runs here, through Wine: this one cannot bring it forward.
        if (lockAcrossBuilds() == Lock::Held) {
            release();
            return Claim::HeldUnreached;
        }
        listen();
    }
    return Claim::Held;
}

void OneLauncherPerFolder::release()
{
    if (m_listener >= 0) {
        delete m_requests;
        m_requests = nullptr;
        ::close(m_listener);
        m_listener = -1;
        ::unlink(m_socketPath.constData());
    }
    if (m_acrossBuilds >= 0)
        ::close(m_acrossBuilds);
    m_acrossBuilds = -1;
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}

// A Unix socket in the runtime folder, by hand: Qt's local sockets would load Qt Network for
// one connection that carries no data.
void OneLauncherPerFolder::listen()
{
    sockaddr_un address;
    if (m_socketPath.isEmpty() || !socketAddress(m_socketPath, &address))
        return;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return;
    ::unlink(m_socketPath.constData()); // left by a holder that ended without a word
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 4) != 0) {
        ::close(listener);
        return;
    }
    m_listener = listener;
    m_requests = new QSocketNotifier(qintptr(listener), QSocketNotifier::Read, this);
    connect(m_requests, &QSocketNotifier::activated, this, [this] {
        const int request = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (request < 0)
            return;
        ::close(request);
        if (m_comeForward)
            m_comeForward();
    });
}
