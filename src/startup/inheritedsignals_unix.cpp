#include "startup/inheritedsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The self-pipe: a handler may do next to nothing, so it writes the signal's number here and
// the event loop reads it.
int caughtEnds[2] = {-1, -1};

void onEndingSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(caughtEnds[1], &number, 1);
    errno = saved;
}

void onBrokenPipe(int) {}

void catchSignal(int signal, void (*handler)(int))
{
    struct sigaction inherited = {};
    if (::sigaction(signal, nullptr, &inherited) != 0 || inherited.sa_handler == SIG_IGN)
        return;
    struct sigaction caught = {};
    caught.sa_handler = handler;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESTART;
    ::sigaction(signal, &caught, nullptr);
}
} // namespace

namespace InheritedSignals {

void reset()
{
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGCHLD, &standard, nullptr);

    catchSignal(SIGPIPE, onBrokenPipe);
    if (caughtEnds[0] < 0 && ::pipe2(caughtEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // no way to hear them: they keep their defaults
    for (const int signal : {SIGHUP, SIGINT, SIGTERM})
        catchSignal(signal, onEndingSignal);
}

} // namespace InheritedSignals

EndingSignals::EndingSignals(QObject *parent) : QObject(parent)
{
    if (caughtEnds[0] < 0)
        return;
    auto *caught = new QSocketNotifier(qintptr(caughtEnds[0]), QSocketNotifier::Read, this);
    connect(caught, &QSocketNotifier::activated, this, [this] {
        unsigned char numbers[16];
        ssize_t count;
        while ((count = ::read(caughtEnds[0], numbers, sizeof numbers)) > 0) {
            for (ssize_t i = 0; i < count; ++i)
                emit arrived(numbers[i]);
        }
    });
}
