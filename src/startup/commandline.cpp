/*
 * Sorts the arguments into one Request without calling the toolkit: a loop collects folder names
 * and steps over the toolkit's options, then the number of folders and a stat() decide between
 * running and refusing. Help returns from inside the loop, so it wins even when two folders or a
 * bad one came before it.
 */
#include "startup/commandline.h"

#include <QByteArrayList>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace CommandLine {

namespace {
constexpr char name[] = "zelk-orvalet";

// The toolkit's options that take the next argument as their value (Qt 6's, its xcb plugin's
// among them), each also spelt with two dashes.
bool takesValue(const QByteArray &option)
{
    static const QByteArrayList withValue{
        "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-geometry",
        "-qwindowtitle", "-title", "-qwindowicon", "-icon", "-session", "-style", "-stylesheet", "-display",
        "-name", "-visual",
    };
    // Two dashes are cut to one before the lookup, so --platform is found as -platform. A joined
    // form such as -platform=xcb is not in the list and takes no further argument.
    return withValue.contains(option.startsWith("--") ? option.mid(1) : option);
}

QByteArray usage()
{
    return QByteArray("Usage: ") + name + " [GAME_FOLDER]\n"
           "Starts Zelk MP with its minimizer. The game folder, which holds VEVEDA.exe and the Orvalet\n"
           "folder, is GAME_FOLDER where it is named, else the launcher's own: so the launcher may be\n"
           "kept anywhere, e.g. off a drive that runs no program. One launcher runs per game folder.\n"
           "\n"
           "  -h, --help  show this and end\n"
           "  --          what follows is the game folder, even where it begins with -\n"
           "The toolkit's own options (-platform NAME, -display NAME, ...) are taken too.\n";
}

Request refuse(const QByteArray &why)
{
    return Request{Request::Action::Refuse, {}, QByteArray(name) + ": " + why + " (see " + name + " --help)\n"};
}
} // namespace

Request read(int argc, char **argv)
{
    QByteArrayList folders;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            return Request{Request::Action::Usage, {}, usage()};
        } else if (options && argument.startsWith('-') && argument.size() > 1) {
            // The value is skipped with its option: in `-platform xcb /games` only /games counts
            // as a folder. A value missing at the end just ends the loop.
            if (takesValue(argument))
                ++i;
        } else {
            // A lone - lands here as a folder name, as does everything after the first --.
            folders << argument;
        }
    }
    if (folders.isEmpty())
        return {};
    if (folders.size() > 1)
        return refuse("one game folder only, not " + QByteArray::number(folders.size()));
    struct stat info;
    // stat() follows links, so a link to a folder is accepted.
    if (::stat(folders.first().constData(), &info) != 0)
        return refuse("no game folder at " + folders.first() + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return refuse(folders.first() + " is no folder");
    return Request{Request::Action::Run, folders.first(), {}};
}

} // namespace CommandLine
