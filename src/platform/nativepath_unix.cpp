#include "platform/nativepath.h"

#include <QByteArrayList>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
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
// The entries that are `name` but for case: the name as written first, then the rest in byte order.
QByteArrayList entriesOf(const QByteArray &folder, const QByteArray &name)
{
    if (name.isEmpty())
        return {};
    DIR *entries = ::opendir(folder.constData());
    if (!entries) {
        struct stat info; // a folder that may be searched but not listed
        return ::lstat((folder + '/' + name).constData(), &info) == 0 ? QByteArrayList{name} : QByteArrayList();
    }
    bool asWritten = false;
    QByteArrayList others;
    while (const dirent *entry = ::readdir(entries)) {
        if (entry->d_name == name)
            asWritten = true;
        else if (sameButForCase(entry->d_name, name))
            others << entry->d_name;
    }
    ::closedir(entries);
    std::sort(others.begin(), others.end(), [](const QByteArray &a, const QByteArray &b) { return qstrcmp(a, b) < 0; });
    if (asWritten)
        others.prepend(name);
    return others;
}

// Each folder on the way is tried in that order, so that a file is found in whichever of the
// folders that differ only in case holds it; Windows would see them as one.
std::optional<QByteArrayList> found(const QByteArray &folder, const QByteArrayList &names)
{
    if (names.isEmpty())
        return QByteArrayList();
    for (const QByteArray &entry : entriesOf(folder, names.first())) {
        if (std::optional<QByteArrayList> rest = found(folder + '/' + entry, names.mid(1))) {
            rest->prepend(entry);
            return rest;
        }
    }
    return std::nullopt;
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
    const std::optional<QByteArrayList> names = found(folder, name.split('/'));
    return names ? names->join('/') : name;
}

} // namespace NativePath
