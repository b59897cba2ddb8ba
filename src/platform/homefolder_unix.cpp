#include "platform/homefolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace HomeFolder {

QByteArray of(const QByteArray &homeVariable)
{
    if (!homeVariable.isEmpty())
        return homeVariable;
    const passwd *entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? QByteArray(entry->pw_dir) : QByteArray();
}

QByteArray current()
{
    return of(QByteArray(std::getenv("HOME")));
}

} // namespace HomeFolder
