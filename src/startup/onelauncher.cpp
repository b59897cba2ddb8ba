#include "startup/onelauncher.h"
#include "startup/onelauncher_p.h"

#include <QCryptographicHash>
#include <QThread>

namespace {
QByteArray keyOf(const QByteArray &folder)
{
    return folder.isEmpty() ? QByteArray() : QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(24);
}
} // namespace

#ifdef Q_OS_WIN
OneLauncherPerFolder::OneLauncherPerFolder(const QByteArray &folder) : m_key(keyOf(folder)) {}
#else
OneLauncherPerFolder::OneLauncherPerFolder(const QByteArray &folder, std::function<void()> comeForward)
    : m_key(keyOf(folder)), m_comeForward(std::move(comeForward))
{
}
#endif

OneLauncherPerFolder::~OneLauncherPerFolder()
{
    release();
}

bool OneLauncherDetail::tryForASecond(const std::function<bool()> &attempt)
{
    constexpr int everyMs = 20, forMs = 1000;
    for (int waited = 0;; waited += everyMs) {
        if (attempt())
            return true;
        if (waited + everyMs >= forMs)
            return false;
        QThread::msleep(everyMs);
    }
}
