#include "startup/onelauncher.h"
#include "startup/onelauncher_p.h"

#include <QCryptographicHash>
#include <QThread>

OneLauncherPerFolder::OneLauncherPerFolder(const QByteArray &folder)
    : m_key(folder.isEmpty() ? QByteArray() : QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(24))
{
}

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
