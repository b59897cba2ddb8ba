#include "setting/settingplace.h"

#include "platform/nativepath.h"
#include "platform/platformerror.h"
#include "setting/textfile.h"

#include <QDir>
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

// Where the player's own copy is kept for a game folder that refuses them (a read-only mount or
// image, another user's folder): under the per-user configuration folder, by the game folder's
// path with its links resolved. The path, not the device and inode: an image or a removable
// drive mounted again gets another device number, and the same folder reached by a link is one.
// Empty where there is no such place or the folder cannot be resolved.
QString playersCopy(const QString &path)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray absolute = NativePath::absolute(QFile::encodeName(path));
    if (config.isEmpty() || absolute.isEmpty())
        return {};
    const QByteArray folder = NativePath::folderOf(absolute);
    return config + QStringLiteral("/zelk-orvalet") + QFile::decodeName(folder == "/" ? QByteArray() : folder)
        + QStringLiteral("/winver.zlk");
}
} // namespace

QString storedAt(const QString &path)
{
    const QString copy = playersCopy(path);
    return !copy.isEmpty() && QFileInfo::exists(copy) ? copy : inItsLetterCase(path);
}

// As on Windows: where the folder refuses the player, the choice goes to the player's own copy,
// and once there it stays there.
void writeLine(const QString &path, const QString &text)
{
    const QString stored = storedAt(path);
    try {
        TextFile::writeLine(stored, text);
    } catch (const PlatformError &refused) {
        // Only a folder that refused for lack of permission says why.
        const QString copy = playersCopy(path);
        if (stored == copy || copy.isEmpty() || refused.reason().isEmpty())
            throw;
        // Where the player's own place fails too, what the game folder said tells them more.
        if (!QDir().mkpath(QFileInfo(copy).path()))
            throw;
        try {
            TextFile::writeLine(copy, text);
        } catch (const PlatformError &) {
            throw refused;
        }
    }
}

} // namespace SettingPlace
