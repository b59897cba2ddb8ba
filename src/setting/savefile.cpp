#include "setting/savefile.h"

#include <QFile>

#include <utility>

bool SaveFile::open()
{
    cancel();
    m_error.clear();
    m_folderRefusal.clear();
    m_driveFull = false;
    switch (openNewFile()) {
    case NewFile::Made:
        m_road = Road::NewFile;
        return true;
    case NewFile::RefusedByFolder:
    case NewFile::NoRoom:
        // Only where asked for: until its cut, a write in place is not the new content alone.
        if (!m_directWriteFallback)
            return false;
        m_error.clear();
        m_road = Road::Direct;
        return true;
    case NewFile::Failed:
        break;
    }
    return false;
}

bool SaveFile::write(const QByteArray &bytes)
{
    switch (m_road) {
    case Road::NewFile:
        return writeNewFile(bytes);
    case Road::Direct:
        m_direct += bytes;
        return true;
    case Road::Closed:
        break;
    }
    return false;
}

bool SaveFile::commit()
{
    switch (std::exchange(m_road, Road::Closed)) {
    case Road::NewFile:
        return commitNewFile();
    case Road::Direct:
        return commitDirect();
    case Road::Closed:
        break;
    }
    return false;
}

void SaveFile::cancel()
{
    if (std::exchange(m_road, Road::Closed) == Road::NewFile)
        cancelNewFile();
    m_direct.clear();
}

bool SaveFile::failed(const QString &why)
{
    m_error = why;
    return false;
}

// The padded content goes over the old one, so the write needs no block the file does not have
// (a full disk cannot stop it half-way) and a kill before the cut leaves lines that read as the
// new choice. A write, cut or sync that fails puts the old bytes back, which fit the same blocks.
bool SaveFile::commitDirect()
{
    const QByteArray bytes = std::exchange(m_direct, QByteArray());
    // Unbuffered: the padded content goes in one write. Never created: in a sticky shared
    // folder the system may refuse to create another user's file even where it is there.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly))
        return failed(file.errorString());
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    QByteArray padded = bytes;
    if (old.size() > bytes.size())
        padded += QByteArray(old.size() - bytes.size(), '\r');
    QString why;
    if (file.seek(0) && file.write(padded) == padded.size() && file.resize(bytes.size())) {
        why = syncFailure(file);
        if (why.isEmpty()) {
            m_driveFull = false;
            return true;
        }
    } else {
        why = file.errorString();
    }
    file.unsetError();
    if (file.seek(0) && file.write(old) == old.size())
        file.resize(old.size());
    return failed(why);
}
