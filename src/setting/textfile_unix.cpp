#include "setting/textfile.h"
#include "setting/textfile_p.h"

#include "platform/eintr.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFile {

namespace {
QString why(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

// Opened without waiting, so a FIFO cannot hold the start, and only a regular file by what the
// open descriptor is: a FIFO, device or socket put there reads as a file that cannot be read.
QByteArray Detail::contentOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd
        = retryOnEintr([&name] { return ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0)
        cannotRead(path, why(errno));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat opened;
    if (::fstat(fd, &opened) != 0)
        cannotRead(path, why(errno));
    if (S_ISDIR(opened.st_mode))
        cannotRead(path, QStringLiteral("it is a folder"));
    if (!S_ISREG(opened.st_mode))
        cannotRead(path, QStringLiteral("it is not a regular file"));
    QByteArray bytes;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = retryOnEintr([&] { return ::read(fd, chunk.data(), size_t(chunk.size())); });
        if (got < 0)
            cannotRead(path, why(errno));
        if (got == 0)
            return bytes;
        bytes.append(chunk.constData(), got);
    }
}

} // namespace TextFile
