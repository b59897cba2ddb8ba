#include "launch/programs/winewarmup.h"

#include "launch/programs/spawn.h"
#include "platform/eintr.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

WineWarmUp::WineWarmUp(QObject *parent) : QObject(parent)
{
    // The launcher's every end passes here, also one that runs no destructor after it.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &WineWarmUp::end);
}

WineWarmUp::~WineWarmUp()
{
    end();
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

int WineWarmUp::begin(const Wine::Command &command)
{
    if (isRunning())
        return 0;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return errno;
    // Not a pipe of the launcher's on standard error: Wine's server and the session's services,
    // which this program may be the one to start, hold it for as long as they run.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    SpawnRequest request;
    // /d: no AutoRun command of the prefix's registry runs.
    request.argv = {command.argv.first(), "cmd.exe", "/d"};
    request.folder = command.folder;
    request.flags = SpawnRequest::Flag::ResetSignalHandlers | SpawnRequest::Flag::CloseFileDescriptors
                  | SpawnRequest::Flag::CreateNewSession | SpawnRequest::Flag::StandardOutputToNull;
    request.standardInput = pipe[0];
    request.standardError = null;
    request.environment = &command.environment;
    pid_t pid = 0;
    const int error = null < 0 ? errno : spawnDetached(request, &pid);
    // Written while the launcher still holds the reading end too, so that no SIGPIPE can come
    // of it; a few bytes, which the pipe takes at once. rundll32 passes its arguments to a
    // function that takes none, which Wine's rundll32 is made for.
    static constexpr char desktop[] = "rundll32.exe user32.dll,GetDesktopWindow\r\n";
    if (error == 0)
        (void)!::write(pipe[1], desktop, sizeof desktop - 1);
    ::close(pipe[0]);
    if (null >= 0)
        ::close(null);
    if (error != 0) {
        ::close(pipe[1]);
        return error;
    }
    m_input = pipe[1];
    m_pid = pid;
    if (m_pidfd >= 0)
        ::close(m_pidfd);
    delete m_ended;
    m_ended = nullptr;
    // Reaped as it ends, so that no zombie of it waits for the launcher's end.
    m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (m_pidfd >= 0) {
        m_ended = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
        connect(m_ended, &QSocketNotifier::activated, this, &WineWarmUp::reap);
    }
    return 0;
}

void WineWarmUp::end()
{
    if (m_input < 0)
        return;
    ::close(m_input);
    m_input = -1;
}

void WineWarmUp::reap()
{
    if (m_pid <= 0 || retryOnEintr([this] { return ::waitpid(m_pid, nullptr, WNOHANG); }) == 0)
        return;
    m_pid = 0;
    m_ended->setEnabled(false);
    // Ended by itself (a Wine that could not run it): the start that follows says why.
    end();
}
