#pragma once
// A file replaced whole or not at all, shaped as QSaveFile: open(), write(), then commit(); what
// is not committed is cancelled. The new content goes to a new file beside the old one, whole
// on disk before it is renamed over it, so a failed or killed save leaves the old file as it was.
// A link in the file's place stays: the file it leads to is the one replaced.
#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

class SaveFile
{
public:
    explicit SaveFile(const QString &path);
    ~SaveFile();
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    // Where the folder takes no new file from this user, or the drive has no room for one, or
    // the folder refuses the rename alone (a sticky shared folder), but the file is there and
    // may be written, the file itself is written instead: the content goes over the old one,
    // padded with CR to the old length and then cut to its own and synced, so a kill before the
    // cut leaves the new line and CRs, and a write or cut that fails puts the old bytes back.
    // Off unless set.
    void setDirectWriteFallback(bool enabled) { m_directWriteFallback = enabled; }

    // Makes the new file, or takes the direct write; false with errorString() where neither can
    // be had, leaving nothing behind.
    bool open();
    bool write(const QByteArray &bytes);
    // Puts what was written in the file's place; false with errorString() where that failed,
    // and then the old file stays and the new one is gone. The save is over either way; a save
    // that is not open, or that a failed write() ended, commits nothing.
    bool commit();
    // Drops what was written; the old file stays. A direct write is not begun before commit(),
    // so it is cancelled too.
    void cancel();

    // Why the last step failed.
    QString errorString() const { return m_error; }
    // Where open() found that the folder takes no new file from this user, the system's words
    // for why; empty otherwise. The Windows half leaves it empty: there the setting's place
    // deals with such a folder, and the player is told nothing of it.
    QString folderRefusal() const { return m_folderRefusal; }
    // Whether the save failed because the drive had no room for the new file (nor, where the
    // file was there, for the new content in its own blocks). The Windows half never says so.
    bool driveFull() const { return m_driveFull; }

private:
    enum class Road { Closed, NewFile, Direct };
    // What making the new file came to; RefusedByFolder: the folder took no new file from this
    // user, NoRoom: the drive had no room for it; in both the file is there and may be written.
    enum class NewFile { Made, RefusedByFolder, NoRoom, Failed };
    struct Private;

    NewFile openNewFile();
    bool writeNewFile(const QByteArray &bytes);
    bool commitNewFile();
    void cancelNewFile();
    bool commitDirect();
    // Puts `file`'s content on the disk, as each system does; why that failed, empty where it did not.
    static QString syncFailure(QFile &file);
    bool failed(const QString &why);

    QString m_path;
    bool m_directWriteFallback = false;
    Road m_road = Road::Closed;
    QByteArray m_direct; // what a direct write puts in place at commit()
    QString m_error;
    QString m_folderRefusal;
    bool m_driveFull = false;
    std::unique_ptr<Private> d; // the new file, as each system makes it
};

#ifdef Q_OS_WIN
// Whether `folder` refuses a new file for lack of permission, as the system itself says.
bool folderRefusesNewFiles(const QString &folder);
#endif
