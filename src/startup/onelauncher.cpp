/*
 * Shortens the folder's bytes to 24 hex digits of their SHA-1, and lets go of the lock on
 * destruction.
 */
#include "startup/onelauncher.h"

#include <QCryptographicHash>

OneLauncherPerFolder::OneLauncherPerFolder(const QByteArray &folder)
    : m_key(folder.isEmpty() ? QByteArray() : QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(24))
{
}

OneLauncherPerFolder::~OneLauncherPerFolder()
{
    release();
}
