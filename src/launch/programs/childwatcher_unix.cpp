#include "launch/programs/childwatcher.h"

#include "platform/eintr.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {
// A write the launcher's standard error may refuse: where that is a pipe whose reader has gone,
// the SIGPIPE it raises is taken here rather than ending the launcher.
bool writeAll(int fd, const char *data, qsizetype length)
{
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    bool written = true;
    while (length > 0) {
        const ssize_t done = retryOnEintr([&] { return ::write(fd, data, size_t(length)); });
        if (done <= 0) {
            written = false;
            break;
        }
        data += done;
        length -= done;
    }
    if (!written && errno == EPIPE) {
        const timespec now = {0, 0};
        while (::sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written;
}
} // namespace

int ChildWatcher::spawn(SpawnRequest request, Deadline deadline, Ended ended, QObject *parent, int echo)
{
    int printed[2];
    if (::pipe2(printed, O_CLOEXEC) != 0)
        return errno;
    ::fcntl(printed[0], F_SETFL, O_NONBLOCK);
    request.standardError = printed[1];
    pid_t pid = 0;
    const int error = spawnDetached(request, &pid);
    ::close(printed[1]);
    if (error != 0) {
        ::close(printed[0]);
        return error;
    }
    new ChildWatcher(pid, printed[0], echo, std::move(deadline), std::move(ended), parent);
    return 0;
}

ChildWatcher::ChildWatcher(pid_t pid, int errorOutput, int echo, Deadline deadline, Ended ended, QObject *parent)
    : QObject(parent), m_pid(pid), m_errorOutput(errorOutput), m_echo(echo), m_deadline(std::move(deadline)),
      m_ended(std::move(ended))
{
    m_since.start();
    // A pidfd turns readable when the process ends; where the kernel has none, look now and then.
    m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (m_pidfd >= 0) {
        m_notifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ChildWatcher::reap);
    } else {
        m_poll = new QTimer(this);
        connect(m_poll, &QTimer::timeout, this, &ChildWatcher::reap);
        m_poll->start(5);
    }
    if (m_errorOutput >= 0) {
        // Read as it comes, so that the child never waits on a full pipe.
        m_printed = new QSocketNotifier(m_errorOutput, QSocketNotifier::Read, this);
        connect(m_printed, &QSocketNotifier::activated, this, &ChildWatcher::readPrinted);
    }
    m_limit = new QTimer(this);
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, &ChildWatcher::atDeadline);
    m_limit->start(m_deadline.ms);
}

ChildWatcher::~ChildWatcher()
{
    if (m_pidfd >= 0)
        ::close(m_pidfd);
    closePrinted();
}

void ChildWatcher::atDeadline()
{
    if (m_deadline.kill && m_deadline.spare && m_deadline.spare()) {
        // Ending the group now would end half-way what the child must finish.
        m_deadline.kill = false;
        m_spared = true;
        m_limit->start(int(qMax<qint64>(0, m_deadline.sparedMs - m_since.elapsed())));
        if (m_deadline.spared)
            m_deadline.spared();
        return;
    }
    // The whole group, not the child alone: what it has started so far could still do what the
    // child was for after the watcher said it had not.
    if (m_deadline.kill)
        ::kill(-m_pid, SIGKILL);
    readPrinted();
    tell({Outcome::How::TimedOut, 0, m_said, m_spared});
}

void ChildWatcher::readPrinted()
{
    if (m_errorOutput < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t length = retryOnEintr([&] { return ::read(m_errorOutput, buffer, sizeof buffer); });
        if (length <= 0) {
            if (length == 0) // every writer has gone
                closePrinted();
            return;
        }
        if (m_said.size() < keptBytes)
            m_said += QByteArray(buffer, qMin<qsizetype>(length, keptBytes - m_said.size()));
        // One that fails once (a terminal closed) is not tried again.
        if (m_echo >= 0 && !writeAll(m_echo, buffer, length))
            m_echo = -1;
    }
}

void ChildWatcher::handPrintedOn()
{
    if (m_errorOutput < 0)
        return;
    // `cat` ends at the last writer's end; where its output fails (a terminal closed, a log's pipe
    // gone), the second one takes over into /dev/null. In the background of a shell that returns
    // at once, so that the launcher has no child left to reap; from "/", holding no folder busy.
    SpawnRequest drain;
    drain.argv = {"/bin/sh", "-c", "exec 3<&0 2>/dev/null; { cat <&3 || exec cat <&3 >/dev/null; } &"};
    drain.folder = "/";
    drain.flags = SpawnRequest::Flag::ResetSignalHandlers | SpawnRequest::Flag::CloseFileDescriptors
                | SpawnRequest::Flag::CreateNewSession;
    if (m_echo < 0)
        drain.flags |= SpawnRequest::Flag::StandardOutputToNull;
    // Read as the drain's plain standard input, which waits for what comes.
    ::fcntl(m_errorOutput, F_SETFL, ::fcntl(m_errorOutput, F_GETFL) & ~O_NONBLOCK);
    drain.standardInput = m_errorOutput;
    drain.standardOutput = m_echo;
    pid_t pid = 0;
    // A drain that failed leaves things as a closed pipe would.
    if (spawnDetached(drain, &pid) == 0)
        retryOnEintr([&] { return ::waitpid(pid, nullptr, 0); });
    closePrinted();
}

void ChildWatcher::closePrinted()
{
    if (m_errorOutput < 0)
        return;
    // Perhaps from its own signal: let go of the notifier before its descriptor, not at once.
    if (m_printed) {
        m_printed->setEnabled(false);
        m_printed->deleteLater();
        m_printed = nullptr;
    }
    ::close(m_errorOutput);
    m_errorOutput = -1;
}

void ChildWatcher::reap()
{
    int status = 0;
    const pid_t result = retryOnEintr([&] { return ::waitpid(m_pid, &status, WNOHANG); });
    const int waitError = errno;
    if (result == 0)
        return;
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_poll)
        m_poll->stop();
    m_limit->stop();
    // All it wrote is in the pipe by now; what it started may hold the pipe still.
    readPrinted();
    if (result < 0)
        tell({Outcome::How::Lost, waitError, m_said});
    else if (WIFEXITED(status))
        tell({Outcome::How::Returned, WEXITSTATUS(status), m_said});
    else
        tell({Outcome::How::Signalled, WTERMSIG(status), m_said});
    deleteLater();
}

// From the event loop, in the long-lived parent: a report may open a modal box, in whose loop
// this watcher ends.
void ChildWatcher::tell(const Outcome &outcome)
{
    // What the child started may write on for as long as it runs.
    handPrintedOn();
    if (!m_ended)
        return;
    QTimer::singleShot(0, parent(), [ended = std::exchange(m_ended, {}), outcome] { ended(outcome); });
}
