#include "setting/savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

#include <io.h>
#include <windows.h>

// QSaveFile's new file, written aside and renamed over the old one. Not its own direct write
// fallback: that writes over the file as it goes, where a kill can leave half a line.
struct SaveFile::Private
{
    std::optional<QSaveFile> file;
};

SaveFile::SaveFile(const QString &path) : m_path(path), d(std::make_unique<Private>()) {}

SaveFile::~SaveFile()
{
    cancel();
}

SaveFile::NewFile SaveFile::openNewFile()
{
    const QFileInfo info(m_path);
    // Replacing the file by rename would also replace a read-only one; refuse that as a
    // direct write would.
    if (info.exists() && !info.isDir()) {
        QFile probe(m_path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
            failed(probe.errorString());
            return NewFile::Failed;
        }
    }
    d->file.emplace(m_path);
    if (d->file->open(QIODevice::WriteOnly))
        return NewFile::Made;
    failed(d->file->errorString());
    d->file.reset();
    return info.isFile() && folderRefusesNewFiles(info.path()) ? NewFile::RefusedByFolder : NewFile::Failed;
}

bool SaveFile::writeNewFile(const QByteArray &bytes)
{
    if (d->file->write(bytes) == bytes.size())
        return true;
    failed(d->file->errorString());
    cancel();
    return false;
}

bool SaveFile::commitNewFile()
{
    // The explicit flush matters: a full disk met only inside commit() goes unreported and an
    // empty file replaces the old one.
    const bool whole = d->file->flush() && d->file->commit();
    if (!whole)
        failed(d->file->errorString());
    d->file.reset();
    return whole;
}

void SaveFile::cancelNewFile()
{
    // QSaveFile removes a new file it has not committed as it goes.
    d->file.reset();
}

bool folderRefusesNewFiles(const QString &folder)
{
    const QString probe = QDir::toNativeSeparators(
        QDir(folder).absoluteFilePath(QStringLiteral("orvalet-probe-%1.tmp").arg(GetCurrentProcessId())));
    const HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(probe.utf16()), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;
}

QString SaveFile::syncFailure(QFile &file)
{
    if (FlushFileBuffers(HANDLE(_get_osfhandle(file.handle()))))
        return {};
    return qt_error_string(int(GetLastError()));
}
