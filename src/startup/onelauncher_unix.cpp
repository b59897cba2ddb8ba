#include "startup/onelauncher.h"
#include "startup/onelauncher_p.h"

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
// lock to judge, and taking it costs no disk sync before the window can map.
bool OneLauncherPerFolder::claim()
{
    const QByteArray folder = m_key.isEmpty() ? QByteArray() : runtimeFolder();
    if (folder.isEmpty())
        return true;
    const QByteArray base = folder + "/orvalet-" + m_key;
    m_socketPath = base + ".sock";
    const int lock = ::open((base + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return true;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(lock);
        if (held)
            askHolderForward();
        return !held;
    }
    m_lock = lock;
    listen();
    return true;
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
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}

// A Unix socket beside the lock, by hand: Qt's local sockets would load Qt Network for one
// connection that carries no data.
void OneLauncherPerFolder::listen()
{
    sockaddr_un address;
    if (!socketAddress(m_socketPath, &address))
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

// Never blocks: a holder too busy to take the request (its queue full) or not yet listening
// (it has the lock but has not bound its socket yet) is tried again for a short while only.
void OneLauncherPerFolder::askHolderForward()
{
    sockaddr_un address;
    if (!socketAddress(m_socketPath, &address))
        return;
    OneLauncherDetail::tryForASecond([&address] {
        const int request = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (request < 0)
            return true;
        const int result = ::connect(request, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        const int error = errno;
        ::close(request);
        return result == 0 || (error != EAGAIN && error != ENOENT && error != ECONNREFUSED);
    });
}
