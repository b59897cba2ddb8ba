#pragma once
// The launcher's own arguments: the game folder, for a launcher kept elsewhere (a drive mounted
// noexec, or one that shows no run bit, runs no program, and Wine still runs the game from
// there), --help and --version. Read before anything else, so that none needs a display, and
// a folder without the game is refused before anything is written there. The toolkit's options
// (-platform NAME and the rest) are left to it, their values with them; any other option is
// refused, rather than dropped while the launcher runs somewhere the player did not mean.
#include <QByteArray>
#include <QByteArrayList>

namespace CommandLine {

struct Request
{
    enum class Action {
        Run,    // `folder` is the game folder, or empty for the launcher's own
        Answer, // `text` (the usage, the version) goes to standard output; the launcher ends with status 0
        Refuse, // `text` goes to standard error; the launcher ends with status 2
    };
    Action action = Action::Run;
    QByteArray folder;
    QByteArray text;
    // For Run: the toolkit's options with their values, in their order; all the toolkit is
    // given besides the program's name, so a folder (one named -reverse, after --) never
    // reaches it as an option.
    QByteArrayList toolkit;
};

// From the arguments as main() has them, in bytes: a folder may be named in any.
Request read(int argc, char **argv);

} // namespace CommandLine
