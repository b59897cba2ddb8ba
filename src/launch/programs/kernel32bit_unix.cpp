#include "launch/programs/kernel32bit.h"

#include "platform/eintr.h"

#include <QByteArray>

#include <cerrno>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// An i386 ELF program of one segment, the whole 96-byte file, that only ends with status 42:
// mov eax, 1 (exit); mov ebx, 42; int 0x80.
constexpr unsigned char program[] = {
    0x7f, 'E', 'L', 'F', 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    2, 0, 3, 0, 1, 0, 0, 0, 0x54, 0x80, 0x04, 0x08, 0x34, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0, 0x20, 0, 1, 0, 0, 0, 0, 0, 0, 0,
    1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80, 0x04, 0x08, 0x00, 0x80, 0x04, 0x08,
    0x60, 0, 0, 0, 0x60, 0, 0, 0, 5, 0, 0, 0, 0, 0x10, 0, 0,
    0xb8, 1, 0, 0, 0, 0xbb, 42, 0, 0, 0, 0xcd, 0x80,
};
static_assert(sizeof program == 96);

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

bool ask()
{
    // From memory, not a file: the temporary folder may be mounted noexec. Marked executable
    // where the kernel knows the mark, which otherwise warns of an unmarked one.
    int fd = ::memfd_create("orvalet-32-bit-probe", MFD_CLOEXEC | MFD_EXEC);
    if (fd < 0 && errno == EINVAL)
        fd = ::memfd_create("orvalet-32-bit-probe", MFD_CLOEXEC);
    if (fd < 0)
        return true;
    const bool written = ::write(fd, program, sizeof program) == ssize_t(sizeof program);
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    char *const argv[] = {const_cast<char *>("orvalet-32-bit-probe"), nullptr};
    char *const envp[] = {nullptr};
    pid_t pid = 0;
    // The kernel opens the file before the descriptor closes on exec.
    const int error = written ? ::posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, envp) : EIO;
    ::close(fd);
    if (error == ENOEXEC)
        return false;
    if (error != 0)
        return true;
    // It ran: whatever its end, the kernel took its format.
    retryOnEintr([pid] { return ::waitpid(pid, nullptr, 0); });
    return true;
}
} // namespace

namespace Kernel {

bool runs32BitPrograms()
{
    static const bool runs = ask();
    return runs;
}

} // namespace Kernel
