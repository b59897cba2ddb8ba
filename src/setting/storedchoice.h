#pragma once
#include <QObject>
#include <QString>

// The current version: the stored choice as last read, held for the whole run. The windows show
// it and change it only through here; what they show follows `changed`.
class StoredChoice final : public QObject
{
    Q_OBJECT

public:
    explicit StoredChoice(QString applicationDirectory, QObject *parent = nullptr);

    // The version text last read; empty before the first read.
    QString version() const { return m_version; }

    // Reads the settings file into the current version and says so, also when it is unchanged;
    // throws PlatformError when the file cannot be read, and the current version stays.
    void reload();
    // The same, with `caption` shown for the version: the one the player has just confirmed.
    void reload(const QString &caption);

    // Replaces the stored choice; the current version follows at the next reload. Throws
    // PlatformError on failure, with the old choice whole.
    void write(const QString &version);

signals:
    void changed(const QString &version, const QString &caption);

private:
    QString m_directory;
    QString m_version;
};
