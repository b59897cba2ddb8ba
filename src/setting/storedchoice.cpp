/*
 * Caches the version last read from the settings; a write reaches listeners only through a later
 * reload.
 */
#include "setting/storedchoice.h"

#include "setting/versionsetting.h"

StoredChoice::StoredChoice(QString applicationDirectory, QObject *parent)
    : QObject(parent), m_directory(std::move(applicationDirectory))
{
}

void StoredChoice::reload()
{
    reload(QString());
}

void StoredChoice::reload(const QString &caption)
{
    m_version = VersionSetting::read(m_directory);
    // Only a null caption falls back to the version; an empty, non-null one is emitted as is.
    emit changed(m_version, caption.isNull() ? m_version : caption);
}

void StoredChoice::write(const QString &version)
{
    VersionSetting::write(m_directory, version);
}
