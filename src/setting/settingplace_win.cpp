#include "setting/settingplace.h"

#include "platform/platformerror.h"
#include "setting/savefile.h"
#include "setting/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <windows.h>

namespace SettingPlace {

namespace {
// The drive Windows is on ("C:"), the only one whose folders the system virtualizes.
QString systemDrive()
{
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH + 1);
    if (length < 2 || length > MAX_PATH || folder[1] != L':')
        return {};
    return QString::fromWCharArray(folder, 2);
}

// Where the system's file virtualization puts the file; empty for a path on no drive letter
// or on another drive than the system's: the VirtualStore path has no drive in it.
QString virtualStoreCopy(const QString &path)
{
    const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (absolute.size() < 3 || absolute.at(1) != QLatin1Char(':') || absolute.at(2) != QLatin1Char('\\'))
        return {};
    const QString drive = systemDrive();
    if (drive.isEmpty() || absolute.left(2).compare(drive, Qt::CaseInsensitive) != 0)
        return {};
    // Asked last: the known folder is the shell's, whose DLLs a folder on another drive never needs.
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (local.isEmpty())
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
    const QString stored = storedAt(path);
    if (stored != path)
        return TextFile::writeLine(stored, text);
    try {
        TextFile::writeLine(path, text);
    } catch (const PlatformError &) {
        const QString copy = virtualStoreCopy(path);
        if (copy.isEmpty() || !folderRefusesNewFiles(QFileInfo(path).path()))
            throw;
        if (!QDir().mkpath(QFileInfo(copy).path()))
            throw PlatformError(QStringLiteral("Cannot write %1: its folder cannot be made").arg(copy));
        TextFile::writeLine(copy, text);
    }
}

} // namespace SettingPlace
