#pragma once
// The launcher's own arguments: the game folder, for a launcher kept elsewhere (a drive mounted
// noexec, or one that shows no run bit, runs no program, and Wine still runs the game from
// there), and --help. Read before anything else, so that neither needs a display. The
// toolkit's options (-platform NAME and the rest) are left to it, their values with them.
#include <QByteArray>

namespace CommandLine {

struct Request
{
    enum class Action {
        Run,    // `folder` is the game folder, or empty for the launcher's own
        Usage,  // `text` goes to standard output; the launcher ends with status 0
        Refuse, // `text`, one line, goes to standard error; the launcher ends with status 2
    };
    Action action = Action::Run;
    QByteArray folder;
    QByteArray text;
};

// From the arguments as main() has them, in bytes: a folder may be named in any.
Request read(int argc, char **argv);

} // namespace CommandLine
