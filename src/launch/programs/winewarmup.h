#pragma once
// Wine's session in a prefix, held up from before the first start in it: the first Windows
// program of a session waits for Wine to bring it up (its server, the services it starts one
// after another, the desktop), most of a second that a start into a running session does not
// pay. An idle program every prefix has holds it: Wine's own cmd.exe, reading commands from a
// pipe the launcher holds. Its one command touches the desktop window (which starts Wine's
// desktop, where a session does not start it by itself); then it waits for the next. Closing the
// pipe ends it at once (it reads the end of its input); whatever Wine started for the session
// then ends as Wine winds it down, or stays for the programs that use it.
#include "launch/programs/winecommand.h"

#include <QObject>

#include <sys/types.h>

class QSocketNotifier;

class WineWarmUp final : public QObject
{
public:
    explicit WineWarmUp(QObject *parent = nullptr);
    // Ends the idle program, as the launcher's quitting does.
    ~WineWarmUp() override;

    // Runs the idle program through the Wine of `command` (argv[0], an absolute path), with its
    // environment, so that it comes up in the prefix the start will use, in `command`'s folder.
    // Does nothing while one runs. Returns 0, or the errno of a spawn that failed.
    int begin(const Wine::Command &command);
    // Ends the idle program; never the session's other processes, which Wine ends itself.
    void end();
    bool isRunning() const { return m_input >= 0; }

private:
    void reap();

    int m_input = -1; // the pipe's end the launcher writes to, close-on-exec
    pid_t m_pid = 0;
    int m_pidfd = -1;
    QSocketNotifier *m_ended = nullptr;
};
