#include "startup/onelauncher.h"

#include <QCryptographicHash>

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
