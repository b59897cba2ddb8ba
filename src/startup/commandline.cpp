#include "startup/commandline.h"

#include "platform/appinfo.h"
#include "platform/nativepath.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace CommandLine {

namespace {
constexpr char name[] = "zelk-orvalet";
constexpr char game[] = "VEVEDA.exe";

// The options the toolkit takes (Qt 6.4's QApplication and its xcb plugin), each also spelt with
// two dashes: a list, since the toolkit can only be asked by starting it, which needs a display.
enum class Takes { Unknown, Alone, NextArgument };
Takes toolkitOption(const QByteArray &argument)
{
    static const QByteArrayList alone{
        "-reverse", "-widgetcount", "-testability", "-nograb", "-dograb", "-qdevel", "-qdebug",
    };
    static const QByteArrayList withValue{
        "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-geometry",
        "-qwindowtitle", "-title", "-qwindowicon", "-icon", "-session", "-style", "-stylesheet", "-display",
        "-name", "-visual", "-qmljsdebugger",
    };
    static const QByteArrayList joined{"-style=", "-stylesheet=", "-qmljsdebugger="}; // the value after '='
    const QByteArray option = argument.startsWith("--") ? argument.mid(1) : argument;
    if (withValue.contains(option))
        return Takes::NextArgument;
    if (alone.contains(option))
        return Takes::Alone;
    for (const QByteArray &prefix : joined) {
        if (option.startsWith(prefix))
            return Takes::Alone;
    }
    return Takes::Unknown;
}

QByteArray usageLine()
{
    return QByteArray("Usage: ") + name + " [GAME_FOLDER]\n";
}

QByteArray usage()
{
    return usageLine() +
           "Starts Zelk MP with its minimizer. The game folder, which holds VEVEDA.exe and the Orvalet\n"
           "folder, is GAME_FOLDER where it is named, else the launcher's own: so the launcher may be\n"
           "kept anywhere, e.g. off a drive that runs no program. One launcher runs per game folder.\n"
           "\n"
           "  -h, --help  show this and end\n"
           "  --version   show the launcher's name and version and end\n"
           "  --          what follows is the game folder, even where it begins with -\n"
           "The toolkit's own options (-platform NAME, -display NAME, ...) are taken too.\n";
}

QByteArray version()
{
    const AppInfo info = AppInfo::forDirectory(QString());
    return info.title.toUtf8() + ' ' + info.versionText().toUtf8() + '\n';
}

Request refuse(const QByteArray &why)
{
    return Request{Request::Action::Refuse, {}, QByteArray(name) + ": " + why + " (see " + name + " --help)\n", {}};
}

// An option the launcher does not know is a mistake to say, with how to start it.
Request refuseOption(const QByteArray &why)
{
    Request refused = refuse(why);
    refused.text += usageLine();
    return refused;
}

// 0 where `folder` holds the game, in whatever letter case it was copied; else why not, which
// tells a folder without it (ENOENT) from one that cannot be looked into.
int gameMissing(const QByteArray &folder)
{
    struct stat info;
    return ::stat((folder + '/' + NativePath::matchCase(folder, game)).constData(), &info) == 0 ? 0 : errno;
}
} // namespace

Request read(int argc, char **argv)
{
    QByteArrayList folders;
    QByteArrayList toolkit;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            return Request{Request::Action::Answer, {}, usage(), {}};
        } else if (options && argument == "--version") {
            return Request{Request::Action::Answer, {}, version(), {}};
        } else if (options && argument.startsWith('-') && argument.size() > 1) {
            const Takes takes = toolkitOption(argument);
            if (takes == Takes::Unknown)
                return refuseOption("unknown option " + argument);
            toolkit << argument;
            if (takes == Takes::NextArgument) {
                if (i + 1 >= argc)
                    return refuseOption(argument + " needs a value");
                toolkit << argv[++i];
            }
        } else {
            folders << argument;
        }
    }
    if (folders.size() > 1)
        return refuse("one game folder only, not " + QByteArray::number(folders.size()));
    if (folders.isEmpty())
        return Request{Request::Action::Run, {}, {}, toolkit};
    const QByteArray &folder = folders.first();
    struct stat info;
    if (::stat(folder.constData(), &info) != 0)
        return refuse("no game folder at " + folder + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return refuse(folder + " is no folder");
    // Before anything is written there. One that cannot be looked into is left to the
    // entering, which says why.
    if (gameMissing(folder) == ENOENT)
        return refuse(folder + " is no game folder: it holds no " + game);
    return Request{Request::Action::Run, folder, {}, toolkit};
}

} // namespace CommandLine
