#include "platform/onelauncher.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSocketNotifier>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {
QString runtimeFolder()
{
#ifdef Q_OS_WIN
    return QDir::tempPath(); // the player's own
#else
    // Made private to the player (0700) by Qt where it has to create it.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
}

#ifndef Q_OS_WIN
// Every window to the front, each dialog above its owner and a box the player must answer
// on top; the topmost one takes the keyboard.
void comeForward()
{
    QWidget *front = nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (bool dialogs : {false, true}) {
        for (QWidget *window : windows) {
            if (window->isVisible() && bool(window->parentWidget()) == dialogs) {
                window->raise();
                front = window;
            }
        }
    }
    if (QWidget *box = QApplication::activeModalWidget())
        front = box;
    if (front) {
        front->raise();
        front->activateWindow();
    }
}
#endif

#ifdef Q_OS_WIN
BOOL CALLBACK bringForward(HWND window, LPARAM pid)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == DWORD(pid) && IsWindowVisible(window) && !GetWindow(window, GW_OWNER)) {
        if (IsIconic(window))
            ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
    }
    return TRUE;
}
#else
bool socketAddress(const QByteArray &path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}
#endif
} // namespace

OneLauncherPerFolder::OneLauncherPerFolder(const QByteArray &folder)
    : m_key(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(24))
{
}

OneLauncherPerFolder::~OneLauncherPerFolder()
{
    release();
}

bool OneLauncherPerFolder::claim()
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return true;
    const QString base = folder + QStringLiteral("/orvalet-") + QString::fromLatin1(m_key);
    m_lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    // Held as long as its launcher runs, however long the player takes: never stale by age.
    m_lock->setStaleLockTime(0);
    m_socketPath = QFile::encodeName(base + QStringLiteral(".sock"));
    if (m_lock->tryLock(0)) {
        listen();
        return true;
    }
    if (m_lock->error() != QLockFile::LockFailedError)
        return true;
    askHolderForward();
    return false;
}

void OneLauncherPerFolder::release()
{
#ifndef Q_OS_WIN
    if (m_listener >= 0) {
        delete m_requests;
        m_requests = nullptr;
        ::close(m_listener);
        m_listener = -1;
        ::unlink(m_socketPath.constData());
    }
#endif
    if (m_lock)
        m_lock->unlock();
}

#ifdef Q_OS_WIN
// Windows finds the holder's windows by its process id, kept in the lock file.
void OneLauncherPerFolder::listen() {}

void OneLauncherPerFolder::askHolderForward()
{
    qint64 pid = 0;
    QString host, application;
    if (m_lock->getLockInfo(&pid, &host, &application))
        EnumWindows(bringForward, LPARAM(pid));
}
#else
// A Unix socket beside the lock, by hand: Qt's local sockets would load Qt Network for one
// byte's worth of news.
void OneLauncherPerFolder::listen()
{
    sockaddr_un address;
    if (!socketAddress(m_socketPath, &address))
        return;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return;
    ::unlink(m_socketPath.constData()); // left by a launcher that ended without a word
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
        comeForward();
    });
}

void OneLauncherPerFolder::askHolderForward()
{
    sockaddr_un address;
    if (!socketAddress(m_socketPath, &address))
        return;
    const int request = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (request < 0)
        return;
    ::connect(request, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    ::close(request);
}
#endif
