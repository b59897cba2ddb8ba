#include "launch/programs/wineinstall.h"

#include "platform/nativepath.h"

#include <QByteArrayList>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Wine {

namespace {
bool hasKind(const QByteArray &path, mode_t kind)
{
    struct stat s;
    return ::stat(path.constData(), &s) == 0 && (s.st_mode & S_IFMT) == kind;
}

bool holds(const QByteArray &folder, const char *file)
{
    return hasKind(folder + '/' + file, S_IFREG);
}

enum class Header { Other, Elf32, Elf64, Script };

// A regular file the system may run, by its first bytes.
Header headerOf(const QByteArray &path)
{
    if (!hasKind(path, S_IFREG) || ::access(path.constData(), X_OK) != 0)
        return Header::Other;
    // By its bytes, as the rest of the road: a folder name Qt cannot decode would name no file.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Header::Other;
    char bytes[5];
    const ssize_t length = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    const QByteArray head(bytes, length < 0 ? 0 : qsizetype(length));
    if (head.startsWith("#!"))
        return Header::Script;
    if (head.size() == 5 && head.startsWith("\x7f" "ELF"))
        return head[4] == 1 ? Header::Elf32 : head[4] == 2 ? Header::Elf64 : Header::Other;
    return Header::Other;
}

// Where a 64-bit loader in `folder` has Wine's DLLs: the first of the lib folders distributions
// use that holds the 64-bit Unix side; empty when none does.
QByteArray dllFolderOf(const QByteArray &folder)
{
    for (const char *relative : {"", "/../lib/wine", "/../lib64/wine", "/../lib/x86_64-linux-gnu/wine",
                                 "/../x86_64-linux-gnu/wine"}) {
        const QByteArray candidate = folder + relative;
        if (holds(candidate, "x86_64-unix/ntdll.so"))
            return candidate;
    }
    return {};
}

bool loader64Runs32BitPrograms(const QByteArray &loader)
{
    const QByteArray folder = NativePath::folderOf(loader);
    if (headerOf(folder + "/wine") == Header::Elf32)
        return true;
    // Beside the 64-bit Unix side, not merely somewhere: Debian 12 keeps a copy of zlib in an
    // i386-windows/ there even without its 32-bit Wine, whose DLLs lie in the i386 folders.
    const QByteArray dlls = dllFolderOf(folder);
    return !dlls.isEmpty() && holds(dlls, "i386-windows/ntdll.dll");
}
} // namespace

QByteArray locate(const QByteArray &name, const QByteArray &path)
{
    const auto runnable = [](const QByteArray &file) {
        return hasKind(file, S_IFREG) && ::access(file.constData(), X_OK) == 0;
    };
    if (name.contains('/'))
        return runnable(name) ? name : QByteArray();
    // As the C library searches where PATH is unset.
    for (const QByteArray &folder : (path.isNull() ? QByteArray("/bin:/usr/bin") : path).split(':')) {
        const QByteArray candidate = (folder.isEmpty() ? QByteArray(".") : folder) + '/' + name;
        if (runnable(candidate))
            return candidate;
    }
    return {};
}

bool runs32BitPrograms(const QByteArray &wine)
{
    char resolved[PATH_MAX];
    if (!::realpath(wine.constData(), resolved))
        return false;
    const QByteArray real(resolved);
    const QByteArray folder = NativePath::folderOf(real);
    switch (headerOf(real)) {
    case Header::Elf32:
        return true;
    case Header::Elf64:
        return loader64Runs32BitPrograms(real);
    case Header::Script:
        // An installed Wine's script in bin/ fronts a loader in its lib folder: Debian 12's the
        // 32-bit wine or else wine64 in lib/wine/, Debian's WoW64 Wine the one among its DLLs.
        for (const char *loader : {"/../lib/wine/wine", "/../lib/wine/wine64", "/../lib/x86_64-linux-gnu/wine/wine"}) {
            if (!::realpath((folder + loader).constData(), resolved))
                continue;
            switch (headerOf(QByteArray(resolved))) {
            case Header::Elf32:
                return true;
            case Header::Elf64:
                return loader64Runs32BitPrograms(QByteArray(resolved));
            case Header::Script:
            case Header::Other:
                break;
            }
        }
        return true;
    case Header::Other:
        break;
    }
    return false;
}

QByteArray wineInfOf(const QByteArray &wine)
{
    char resolved[PATH_MAX];
    if (!::realpath(wine.constData(), resolved))
        return {};
    QByteArray folder = NativePath::folderOf(QByteArray(resolved));
    for (int up = 0; up < 4; ++up) {
        for (const char *inf : {"/share/wine/wine.inf", "/loader/wine.inf"}) {
            if (hasKind(folder + inf, S_IFREG))
                return folder + inf;
        }
        if (folder == "/")
            break;
        folder = NativePath::folderOf(folder);
    }
    return {};
}

} // namespace Wine
