#include "setting/settingplace.h"
#include "setting/settingplace_p.h"

#include "platform/homefolder.h"
#include "platform/nativepath.h"
#include "platform/platformerror.h"
#include "setting/savefile.h"
#include "setting/textfile_p.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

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

// The per-user configuration folder by the XDG rules: XDG_CONFIG_HOME where it is an absolute
// path (a relative one is to be ignored), else .config in the home, which with no HOME is the
// password database's, as Wine takes it.
QByteArray configFolder()
{
    const QByteArray set = qgetenv("XDG_CONFIG_HOME");
    if (set.startsWith('/'))
        return set;
    const QByteArray home = HomeFolder::current();
    return home.startsWith('/') ? home + "/.config" : QByteArray();
}

// The length of the UTF-8 sequence that starts at `at`, 0 where none does.
int sequenceAt(const QByteArray &bytes, qsizetype at)
{
    const uchar lead = uchar(bytes.at(at));
    if (lead < 0x80)
        return 1;
    const int length = (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
    if (length == 0 || at + length > bytes.size())
        return 0;
    char32_t code = lead & (0x7f >> length);
    for (int i = 1; i < length; ++i) {
        const uchar next = uchar(bytes.at(at + i));
        if ((next & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3f);
    }
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

// A name for a path of any bytes, one per path: its UTF-8 as it is, each byte that is no
// UTF-8 as U+FFFD and the byte in two hex digits, and a U+FFFD of its own doubled. Decoding
// alone would make every such byte the same U+FFFD, and two folders one.
QString nameOfBytes(const QByteArray &bytes)
{
    constexpr QChar mark(0xfffd);
    QString name;
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = sequenceAt(bytes, at);
        if (length == 0) {
            name += mark + QStringLiteral("%1").arg(uchar(bytes.at(at)), 2, 16, QLatin1Char('0')).toUpper();
            ++at;
            continue;
        }
        const QString sequence = QString::fromUtf8(bytes.constData() + at, length);
        name += sequence == mark ? QString(2, mark) : sequence;
        at += length;
    }
    return name;
}
} // namespace

// Where the player's own copy is kept for a game folder that refuses them (a read-only mount or
// image, another user's folder): under the per-user configuration folder, by the game folder's
// path with its links resolved. The path, not the device and inode: an image or a removable
// drive mounted again gets another device number, and the same folder reached by a link is one.
// Empty where there is no such place or the folder cannot be resolved.
QString Detail::playersCopy(const QString &path)
{
    const QByteArray config = configFolder();
    const QByteArray absolute = NativePath::absolute(QFile::encodeName(path));
    if (config.isEmpty() || absolute.isEmpty())
        return {};
    const QByteArray folder = NativePath::folderOf(absolute);
    return QFile::decodeName(config) + QStringLiteral("/zelk-orvalet") + nameOfBytes(folder == "/" ? QByteArray() : folder)
        + QStringLiteral("/winver.zlk");
}

// Only a folder that refused for lack of permission says why; a full drive says so too, but the
// player's own place would keep the choice from the folder once the drive has room again.
bool Detail::refusesThePlayer(const QString &, const PlatformError &failure)
{
    return !failure.reason().isEmpty() && failure.reason() != TextFile::Detail::driveFull();
}

namespace {
bool newer(const timespec &a, const timespec &b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The copy's folders, emptied, go too, up to the configuration folder.
void removeCopy(const QByteArray &copy)
{
    if (::unlink(copy.constData()) != 0)
        return;
    const QByteArray config = configFolder();
    for (QByteArray folder = NativePath::folderOf(copy); folder.size() > config.size() && folder.startsWith(config);
         folder = NativePath::folderOf(folder)) {
        if (::rmdir(folder.constData()) != 0)
            return;
    }
}
} // namespace

// The folder's own file is the one its other launchers read (the Windows one on a dual-boot
// drive that Linux found read-only while Windows hibernated), so the copy gives way as soon as
// the folder takes the save again. Nothing here fails the read: where anything stops it, the
// copy stays and is read.
void carryBack(const QString &path)
{
    const QString copy = Detail::playersCopy(path);
    const QByteArray copyName = QFile::encodeName(copy);
    struct stat copied;
    if (copy.isEmpty() || ::stat(copyName.constData(), &copied) != 0 || !S_ISREG(copied.st_mode))
        return;
    QByteArray choice;
    try {
        choice = TextFile::Detail::contentOf(copy);
    } catch (const PlatformError &) {
        return;
    }
    const QString own = inItsLetterCase(path);
    struct stat stood;
    const bool copyIsNewer
        = ::stat(QFile::encodeName(own).constData(), &stood) != 0 || newer(copied.st_mtim, stood.st_mtim);
    SaveFile save(own);
    save.setDirectWriteFallback(true);
    if (!save.open())
        return;
    if (!copyIsNewer)
        save.cancel();
    else if (!save.write(choice) || !save.commit())
        return;
    removeCopy(copyName);
}

QString storedAt(const QString &path)
{
    const QString copy = Detail::playersCopy(path);
    return !copy.isEmpty() && QFileInfo::exists(copy) ? copy : inItsLetterCase(path);
}

} // namespace SettingPlace
