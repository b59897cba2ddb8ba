#include "setting/textfile.h"
#include "setting/textfile_p.h"

#include "platform/platformerror.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <windows.h>

namespace TextFile {

namespace {
[[noreturn]] void cannotWrite(const QString &path, const QFileDevice &file)
{
    throw PlatformError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}
} // namespace

QByteArray Detail::contentOf(const QString &path)
{
    if (QFileInfo(path).isDir())
        throw PlatformError(QStringLiteral("Cannot read %1: it is a folder").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

bool Detail::refusesNewFiles(const QString &folder)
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

void writeLine(const QString &path, const QString &text)
{
    const QByteArray bytes = Detail::lineBytes(text);
    const QFileInfo info(path);
    // Replacing the file by rename would also replace a read-only one; refuse that as a
    // direct write would.
    if (info.exists() && !info.isDir()) {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            cannotWrite(path, probe);
    }

    // Written aside and renamed over the old file, so a failed or interrupted write leaves
    // the old line whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (info.isFile() && Detail::refusesNewFiles(info.path()))
            return Detail::overwriteInPlace(path, bytes);
        cannotWrite(path, file);
    }
    // The explicit flush matters: a full disk met only inside commit() goes unreported and
    // an empty file replaces the old one.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        cannotWrite(path, file);
}

} // namespace TextFile
