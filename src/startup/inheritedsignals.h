#pragma once
// Signal dispositions survive exec, so the launcher may inherit ones it cannot work with: a
// parent that ignores SIGCHLD has the kernel reap every child at once, and the exit status of
// `wine start` is lost. And at their defaults the terminal's signals end the launcher wherever
// they find it: SIGHUP as the terminal closes, SIGINT, SIGTERM, and SIGPIPE for a write to a
// reader that has gone, which would leave a minimizer running with no game to follow it.
#include <QObject>

namespace InheritedSignals {

// Gives the signals the launcher relies on their default handling, and from here on catches
// SIGHUP, SIGINT and SIGTERM for EndingSignals (none is lost before the event loop runs), and
// SIGPIPE for nothing, so that a write to a gone reader only fails. Caught rather than ignored:
// the programs the launcher starts get them at their defaults. One the launcher inherited as
// ignored (nohup) stays so.
void reset();

} // namespace InheritedSignals

// The ending signals caught since InheritedSignals::reset(), one `arrived` each, from the event
// loop; whoever listens decides whether the launcher ends. None on Windows.
class EndingSignals final : public QObject
{
    Q_OBJECT

public:
    explicit EndingSignals(QObject *parent = nullptr);

signals:
    void arrived(int signal);
};
