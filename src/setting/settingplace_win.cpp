#include "setting/settingplace.h"
#include "setting/settingplace_p.h"

#include "setting/savefile.h"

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
} // namespace

// Where the system's file virtualization put the old 32-bit program's writes: a 64-bit program
// is never virtualized, so the launcher writes there itself where the folder refuses the
// player. Empty for a path on no drive letter or on another drive than the system's: the
// VirtualStore path has no drive in it.
QString Detail::playersCopy(const QString &path)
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

bool Detail::refusesThePlayer(const QString &path, const PlatformError &)
{
    return folderRefusesNewFiles(QFileInfo(path).path());
}

// As Windows does: its copy is read first for good.
void carryBack(const QString &)
{
}

QString storedAt(const QString &path)
{
    const QString copy = Detail::playersCopy(path);
    return !copy.isEmpty() && QFileInfo::exists(copy) ? copy : path;
}

} // namespace SettingPlace
