#include "platform/nativepath.h"

#include <QByteArrayList>

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace NativePath {

namespace {
bool sameButForCase(const char *entry, const QByteArray &name)
{
    return qstrlen(entry) == size_t(name.size()) && qstrnicmp(entry, name.constData(), name.size()) == 0;
}

// Only ASCII letters are folded (qstrnicmp's rule), as the names looked for are ASCII: a byte
// outside it, in whatever encoding, is matched as it is.
// The folder's own entries are read even where the name as written opens: on a drive that ignores
// case (FAT) that name opens whatever case the entry has, and a save must keep the entry's.
QByteArray entryOf(const QByteArray &folder, const QByteArray &name)
{
    DIR *entries = ::opendir(folder.constData());
    if (!entries) {
        struct stat info; // a folder that may be searched but not listed
        return ::lstat((folder + '/' + name).constData(), &info) == 0 ? name : QByteArray();
    }
    QByteArray found;
    while (const dirent *entry = ::readdir(entries)) {
        if (entry->d_name == name) {
            found = name;
            break;
        }
        if (sameButForCase(entry->d_name, name) && (found.isEmpty() || qstrcmp(entry->d_name, found) < 0))
            found = entry->d_name;
    }
    ::closedir(entries);
    return found;
}
} // namespace

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray absolute(const QByteArray &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(folderOf(path).constData(), resolved))
        return {};
    QByteArray result(resolved);
    if (!result.endsWith('/'))
        result += '/';
    return result + path.mid(path.lastIndexOf('/') + 1);
}

QByteArray matchCase(const QByteArray &folder, const QByteArray &name)
{
    const QList<QByteArray> names = name.split('/');
    QByteArray here = folder;
    QByteArrayList found;
    for (const QByteArray &each : names) {
        const QByteArray entry = each.isEmpty() ? QByteArray() : entryOf(here, each);
        if (entry.isEmpty())
            return (found + names.mid(found.size())).join('/');
        found << entry;
        here += '/' + entry;
    }
    return found.join('/');
}

} // namespace NativePath
