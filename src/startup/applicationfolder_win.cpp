#include "startup/applicationfolder.h"
#include "startup/applicationfolder_p.h"

#include <QCoreApplication>
#include <QDir>

#include <cstring>

#include <windows.h>

namespace ApplicationFolder {

using Detail::notFound;

// Qt's own answer: a QString holds every name Windows can give a folder.
QString enter()
{
    const QString folder = QCoreApplication::applicationDirPath();
    if (folder.isEmpty())
        notFound(QStringLiteral("the system did not say where the program is"));
    if (!QDir::setCurrent(folder))
        notFound(QStringLiteral("%1 cannot be entered").arg(QDir::toNativeSeparators(folder)));
    return QStringLiteral(".");
}

QByteArray identity()
{
    // The same folder may be reached by other paths (a second drive letter, a mapped drive);
    // its volume and file id are one.
    HANDLE folder = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return {};
    // The 128-bit id where the file system gives one (Windows 8 on): the 64-bit index is
    // not unique on ReFS.
    FILE_ID_INFO id = {};
    const FILE_ID_128 none = {};
    if (GetFileInformationByHandleEx(folder, FileIdInfo, &id, sizeof id)
        && std::memcmp(&id.FileId, &none, sizeof none) != 0) {
        CloseHandle(folder);
        return QByteArray::number(quint64(id.VolumeSerialNumber)) + ':'
               + QByteArray(reinterpret_cast<const char *>(id.FileId.Identifier), sizeof id.FileId.Identifier).toHex();
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = GetFileInformationByHandle(folder, &info);
    CloseHandle(folder);
    if (!known)
        return {};
    return QByteArray::number(quint64(info.dwVolumeSerialNumber)) + ':'
           + QByteArray::number((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

} // namespace ApplicationFolder
