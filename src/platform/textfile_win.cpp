#include "platform/textfile.h"

#include "platform/platformerror.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <windows.h>

namespace TextFile {

namespace {
[[noreturn]] void cannotWrite(const QString &path, const QFileDevice &file)
{
    throw PlatformError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

// Whether the folder refuses a new file for lack of permission, as the system itself says.
bool refusesNewFiles(const QString &folder)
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
void replace(const QString &path, const QByteArray &bytes)
{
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
        if (info.isFile() && refusesNewFiles(info.path()))
            return Detail::overwriteInPlace(path, bytes);
        cannotWrite(path, file);
    }
    // The explicit flush matters: a full disk met only inside commit() goes unreported and
    // an empty file replaces the old one.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        cannotWrite(path, file);
}

// Where the system's file virtualization puts the file; empty for a path on no drive letter.
QString virtualStoreCopy(const QString &path)
{
    const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (absolute.size() < 3 || absolute.at(1) != QLatin1Char(':') || absolute.at(2) != QLatin1Char('\\')
        || local.isEmpty())
        return {};
    return QDir::toNativeSeparators(local) + QStringLiteral("\\VirtualStore") + absolute.mid(2);
}

} // namespace

QString storedAt(const QString &path)
{
    const QString copy = virtualStoreCopy(path);
    return !copy.isEmpty() && QFileInfo::exists(copy) ? copy : path;
}

// A 64-bit program is never virtualized: where the folder refuses the player, the launcher
// writes where the old 32-bit program's writes went.
void writeLine(const QString &path, const QString &text)
{
    const QByteArray bytes = Detail::lineBytes(text);
    const QString stored = storedAt(path);
    if (stored != path)
        return replace(stored, bytes);
    try {
        replace(path, bytes);
    } catch (const PlatformError &) {
        const QString copy = virtualStoreCopy(path);
        if (copy.isEmpty() || !refusesNewFiles(QFileInfo(path).path()))
            throw;
        if (!QDir().mkpath(QFileInfo(copy).path()))
            throw PlatformError(QStringLiteral("Cannot write %1: its folder cannot be made").arg(copy));
        replace(copy, bytes);
    }
}

} // namespace TextFile
