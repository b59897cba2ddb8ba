#include "setting/settingplace.h"
#include "setting/settingplace_p.h"

#include "platform/nativepath.h"
#include "platform/platformerror.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace SettingPlace {

namespace {
// The folder's own file as Windows finds it (a folder copied from a CD or a Windows machine,
// the old Windows launcher's WINVER.ZLK), so the choice is read and saved where it is.
QString inItsLetterCase(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    const QByteArray name = bytes.mid(bytes.lastIndexOf('/') + 1);
    const QByteArray found = NativePath::matchCase(NativePath::folderOf(bytes), name);
    if (found == name)
        return path;
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + QFile::decodeName(found);
}
} // namespace

// Where the player's own copy is kept for a game folder that refuses them (a read-only mount or
// image, another user's folder): under the per-user configuration folder, by the game folder's
// path with its links resolved. The path, not the device and inode: an image or a removable
// drive mounted again gets another device number, and the same folder reached by a link is one.
// Empty where there is no such place or the folder cannot be resolved.
QString Detail::playersCopy(const QString &path)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray absolute = NativePath::absolute(QFile::encodeName(path));
    if (config.isEmpty() || absolute.isEmpty())
        return {};
    const QByteArray folder = NativePath::folderOf(absolute);
    return config + QStringLiteral("/zelk-orvalet") + QFile::decodeName(folder == "/" ? QByteArray() : folder)
        + QStringLiteral("/winver.zlk");
}

// Only a folder that refused for lack of permission says why.
bool Detail::refusesThePlayer(const QString &, const PlatformError &failure)
{
    return !failure.reason().isEmpty();
}

QString storedAt(const QString &path)
{
    const QString copy = Detail::playersCopy(path);
    return !copy.isEmpty() && QFileInfo::exists(copy) ? copy : inItsLetterCase(path);
}

} // namespace SettingPlace
