/*
 * Forks so that a fatal error ends the child and not the test: the child's message handler sends
 * the text through a pipe, and the exit status 3 tells that end from a plain return.
 */
#include "support/fatal.h"

#include <QByteArray>

#include <sys/wait.h>
#include <unistd.h>

namespace {
int messagePipe = -1;
constexpr int endedFatally = 3;

void writeFatalAndLeave(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtFatalMsg)
        return;
    const QByteArray bytes = message.toUtf8();
    (void)!write(messagePipe, bytes.constData(), size_t(bytes.size()));
    _exit(endedFatally);
}
} // namespace

QString fatalMessageOf(const std::function<void()> &call)
{
    int fds[2];
    if (pipe(fds) != 0)
        qFatal("no pipe for the child");
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        messagePipe = fds[1];
        qInstallMessageHandler(writeFatalAndLeave);
        call();
        _exit(0);
    }
    // While the parent holds this end open, read() never reports the end of the message and the
    // loop below would hang.
    close(fds[1]);
    QByteArray message;
    char buffer[512];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, got);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != endedFatally)
        return QString();
    return QString::fromUtf8(message);
}
