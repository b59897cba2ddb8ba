#include "desktop/fonts.h"
#ifndef Q_OS_WIN
#include "desktop/frontwindows.h"
#endif
#include "desktop/placement.h"
#include "desktop/qtmessageboxes.h"
#include "desktop/windowregistry.h"
#include "gui/launcher.h"
#include "launch/programs/detachedprograms.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "startup/applicationfolder.h"
#ifndef Q_OS_WIN
#include "startup/commandline.h"
#endif
#include "startup/displaycheck.h"
#include "startup/inheritedsignals.h"
#include "startup/launcheronlyenvironment.h"
#include "startup/onelauncher.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {
// The icon as raw 32x32 premultiplied ARGB: decoding an image file would load Qt's image
// plugins, a noticeable part of the launcher's start-up time.
QIcon programIcon()
{
    QFile file(QStringLiteral(":/orvalet-32.argb"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pixels = file.readAll();
    if (pixels.size() != 32 * 32 * 4)
        return {};
    // A copy: an image over the file's bytes would not outlive them.
    QImage image = QImage(reinterpret_cast<const uchar *>(pixels.constData()), 32, 32,
                          QImage::Format_ARGB32_Premultiplied)
                       .copy();
    return QIcon(QPixmap::fromImage(std::move(image)));
}
} // namespace

// The start-up steps, in the order they must come:
//  0. The launcher's own arguments, before the display check: --help, --version, an unknown
//     option and a folder that is none (or holds no game) are answered at a text console too.
//     (On Windows the launcher takes none.)
//  1. The display check, before the toolkit: without a display the toolkit aborts.
//  2. The inherited signal dispositions reset, before any program is started, and the
//     terminal's signals caught from here on: one that comes before "Yes" ends the launcher
//     through its normal end once the event loop runs, none that comes after it does.
//  3. The launcher-only variables, set before any other thread runs (the toolkit's own),
//     since setenv may move the environment under another thread's getenv. The process keeps
//     them and the programs it starts get the player's environment; on Windows, whose
//     environment calls are locked, they are given back once the toolkit runs. Then, still
//     alone, the player's locale set and the system's error texts translated once: that finds
//     the message catalog and loads its conversion to the locale's character set (a module the
//     dynamic loader opens, for one that is not UTF-8), while a library that another thread
//     loads (the accessibility bridge's libdbus) may translate in its constructor, each
//     waiting for the other, before any window. The toolkit then sets the same locale and
//     keeps the player's character set (Qt 6.4 moves it to no other), so every later
//     translation uses what was loaded here.
//  4. The toolkit, under the opening guard alone, so that only its own failure to open the
//     display ends the launcher in one line, then the launcher's own face, before any text.
//  5. The launcher's folder, or the game folder named, entered before anything reads or writes
//     a path: every path is relative to it.
//  6. The folder claimed, after it is entered (the claim is keyed by it) and before any
//     window: a second launcher ends here with nothing shown, or with a box alone where the
//     first cannot be brought forward.
//  7. The windows, which read the settings.
//  8. At the end, the claim let go before _Exit, which runs no destructor; ended by a signal,
//     the launcher ends by that signal, as its parent expects.
int main(int argc, char *argv[])
{
    // 0.
#ifndef Q_OS_WIN
    const CommandLine::Request request = CommandLine::read(argc, argv);
    if (request.action != CommandLine::Request::Action::Run) {
        const bool answer = request.action == CommandLine::Request::Action::Answer;
        std::fputs(request.text.constData(), answer ? stdout : stderr);
        return answer ? 0 : 2;
    }
    // The toolkit sees its own options alone: the folder, even one named like an option, stays ours.
    QByteArrayList toolkitArguments{QByteArray(argv[0])};
    toolkitArguments << request.toolkit;
    std::vector<char *> toolkitArgv;
    for (QByteArray &each : toolkitArguments)
        toolkitArgv.push_back(each.data());
    toolkitArgv.push_back(nullptr);
    argc = int(toolkitArguments.size());
    argv = toolkitArgv.data();
#endif
    // 1.
    const QByteArray noDisplay = DisplayCheck::missing(argc, argv);
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", noDisplay.constData());
        return 1;
    }
    // 2.
    InheritedSignals::reset();
    // 3.
    const QByteArray launcherPlatform = DisplayCheck::launcherPlatform(argc, argv);
    LauncherOnlyEnvironment launcherOnly{
        // Qt's own event loop rather than GLib's: its timers wake to the microsecond, not the
        // next millisecond, and it starts a little lighter.
        {"QT_NO_GLIB", "1"},
        // The launcher has no text field: no input method to load and connect before it shows.
        {"QT_IM_MODULE", "none"},
        // The launcher brings its faces: Qt's font folder is one with no font in it (the
        // faces' licence alone), so nothing is scanned at start and nothing is missed.
        {"QT_QPA_FONTDIR", ":/fonts/licence"},
        // A window this small is drawn sooner through the socket than through a shared-memory
        // segment made, attached and checked at start.
        {"QT_XCB_NO_MITSHM", "1"},
        // X where the player's platform may be one the launcher's toolkit lacks.
        {"QT_QPA_PLATFORM", launcherPlatform.isNull() ? nullptr : launcherPlatform.constData()},
    };
#ifndef Q_OS_WIN
    const QByteArrayList playerEnvironment = launcherOnly.playerEnvironment();
    std::setlocale(LC_ALL, ""); // as the toolkit sets it
    (void)std::strerror(ENOENT);
#endif
    // 4.
    std::optional<DisplayCheck::OpeningGuard> opening(std::in_place);
    QApplication app(argc, argv);
    opening.reset();
    Fonts::addShipped();
#ifdef Q_OS_WIN
    launcherOnly.restore(); // the system guards its environment: the started programs inherit it
#endif
    // The launcher ends only where it means to, whichever of its windows is open.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(programIcon());

    QString folder;
    std::optional<PlatformError> noFolder;
    std::optional<OneLauncherPerFolder> oneLauncher;
    bool heldElsewhere = false;
    try {
        // 5.
#ifndef Q_OS_WIN
        folder = request.folder.isEmpty() ? ApplicationFolder::enter() : ApplicationFolder::enterNamed(request.folder);
#else
        folder = ApplicationFolder::enter();
#endif
        // 6. Another launcher runs in this folder: it has come to the front in this one's stead.
#ifdef Q_OS_WIN
        oneLauncher.emplace(ApplicationFolder::identity());
#else
        oneLauncher.emplace(ApplicationFolder::identity(), FrontWindows::comeForward);
#endif
        switch (oneLauncher->claim()) {
        case OneLauncherPerFolder::Claim::Held:
            break;
        case OneLauncherPerFolder::Claim::AskedForward:
            std::_Exit(0);
        case OneLauncherPerFolder::Claim::HeldUnreached:
            heldElsewhere = true;
            break;
        }
    } catch (const PlatformError &error) {
        noFolder = error;
    }

    // 7. The core's services, each the desktop's or the system's: the boxes and windows all go
    // where one placement puts them.
    Placement placement;
    QtMessageBoxes messages(placement);
    WindowRegistry windows(placement);
#ifdef Q_OS_WIN
    DetachedPrograms programs;
#else
    DetachedPrograms programs(playerEnvironment, folder);
#endif
    int status = 0;
    bool ended = false;
    Platform platform(AppInfo::forDirectory(folder), messages, programs, [&](int code) {
        windows.closeAll();
        status = code;
        ended = true;
        QCoreApplication::exit(code);
    });
    int endedBy = 0;
    EndingSignals endings;
    QObject::connect(&endings, &EndingSignals::arrived, [&](int signal) {
        if (platform.isLaunching() || platform.hasEnded())
            return;
        endedBy = signal;
        platform.end(128 + signal);
    });
    if (noFolder) {
        // Never a guess at the folder: nothing is read, written or started.
        platform.reportError(*noFolder);
    } else if (heldElsewhere) {
        platform.guard([&] {
            platform.message(MessageBoxes::Icon::Information, platform.info().title, OneLauncherPerFolder::heldElsewhere);
        });
        platform.end(0);
    } else {
        // Lives to the end: _Exit below runs no destructor.
        auto *launcher = new Launcher(platform, windows);
        launcher->start();
    }
    if (!ended)
        status = app.exec();
    // 8. Nothing is left to save and the started programs run on their own: leave at once
    // rather than tear down every widget and the toolkit while the player waits.
    if (oneLauncher)
        oneLauncher->release();
    std::fflush(nullptr);
    if (endedBy != 0) {
        std::signal(endedBy, SIG_DFL);
        std::raise(endedBy);
    }
    std::_Exit(status);
}
