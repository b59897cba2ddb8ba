#pragma once
// One child process watched from the event loop, from its spawn to its end, whatever program it
// runs. Its life:
//   Running  spawned; it has until its deadline, counted from the spawn.
//   Spared   at a deadline at which it was to be killed, it was spared: it has until a later
//            deadline, also counted from the spawn, and is never killed.
//   Ended    it returned, was ended by a signal, or met its deadline; `ended` is told once, from
//            the event loop. At the deadline a child that may be killed is killed with its
//            process group (and reaped once it has gone); one that may not is left to finish.
// Its standard error is a pipe the watcher reads as it comes, keeping the beginning. Once it has
// told the outcome, the watcher hands the pipe, where what the child started still holds it, on
// to a drain (a process in a session of its own, which ends with the last writer): their writes
// never fail, for their whole life, as they would (EPIPE, and SIGPIPE's end for a program that
// does not ignore it) once the pipe had no reader.
#include "launch/programs/spawn.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QSocketNotifier;
class QTimer;

class ChildWatcher final : public QObject
{
public:
    struct Outcome
    {
        enum class How { Returned, Signalled, TimedOut, Lost } how;
        int number = 0;      // the status returned, the signal, or the errno of the wait that failed
        QByteArray printed;  // the beginning of what it printed on standard error
        bool spared = false; // TimedOut: at the later deadline of a spared child
        bool succeeded() const { return how == How::Returned && number == 0; }
    };
    using Ended = std::function<void(const Outcome &)>;

    struct Deadline
    {
        int ms = 0;
        bool kill = false; // the child killed with its process group at it, or left to finish
        // Asked at the deadline of a child to be killed: whether it is spared after all. A spared
        // child has until `sparedMs` in all and is then left to finish; `spared` is told of it.
        std::function<bool()> spare;
        int sparedMs = 0;
        std::function<void()> spared;
    };

    // How much of the beginning of standard error is kept: where a program says why it stops.
    // A flood after it is read and let go, so that the child never waits on a full pipe.
    static constexpr qsizetype keptBytes = 16 * 1024;

    // Spawns `request` with its standard error onto a pipe of the watcher's, which lives in
    // `parent` and tells `ended` through it. Returns 0, or the errno of a spawn that failed, of
    // which nothing is told. What comes through the pipe goes on to `echo` too (the launcher's
    // own standard error), from the watcher and then the drain; where none is given, nowhere.
    static int spawn(SpawnRequest request, Deadline deadline, Ended ended, QObject *parent, int echo = -1);

    ~ChildWatcher() override;

private:
    ChildWatcher(pid_t pid, int errorOutput, int echo, Deadline deadline, Ended ended, QObject *parent);
    void atDeadline();
    void readPrinted();
    void closePrinted();
    void handPrintedOn();
    void reap();
    void tell(const Outcome &outcome);

    pid_t m_pid;
    int m_pidfd = -1;
    int m_errorOutput;
    int m_echo;
    Deadline m_deadline;
    QElapsedTimer m_since;
    bool m_spared = false;
    QSocketNotifier *m_notifier = nullptr;
    QSocketNotifier *m_printed = nullptr;
    QTimer *m_poll = nullptr;
    QTimer *m_limit;
    QByteArray m_said;
    Ended m_ended;
};
