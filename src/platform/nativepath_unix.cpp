#include "platform/nativepath.h"

#include <climits>
#include <cstdlib>

namespace NativePath {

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

} // namespace NativePath
