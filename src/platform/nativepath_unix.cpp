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
QByteArray entryOf(const QByteArray &folder, const QByteArray &name)
{
    struct stat info;
    if (::lstat((folder + '/' + name).constData(), &info) == 0)
        return name;
    DIR *entries = ::opendir(folder.constData());
    if (!entries)
        return {};
    QByteArray found;
    while (const dirent *entry = ::readdir(entries)) {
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
