#include "platform/startup/applicationfolder.h"
#include "platform/startup/displaycheck.h"
#include "platform/startup/inheritedsignals.h"
#include "platform/startup/launcheronlyenvironment.h"
#include "platform/startup/onelauncher.h"
#include "platform/fonts.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "platform/programs/programs.h"
#include "windows/launcher.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <optional>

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
//  1. The display check, before the toolkit: without a display the toolkit aborts.
//  2. The inherited signal dispositions reset, before any program is started.
//  3. The launcher-only variables, set before any other thread runs (the toolkit's own),
//     since setenv may move the environment under another thread's getenv. The process keeps
//     them and the programs it starts get the player's environment; on Windows, whose
//     environment calls are locked, they are given back once the toolkit runs.
//  4. The toolkit, under the opening guard alone, so that only its own failure to open the
//     display ends the launcher in one line, then the launcher's own face, before any text.
//  5. The launcher's folder entered, before anything reads or writes a path: every path is
//     relative to it.
//  6. The folder claimed, after it is entered (the claim is keyed by it) and before any
//     window: a second launcher ends here with nothing shown.
//  7. The windows, which read the settings.
//  8. At the end, the claim let go before _Exit, which runs no destructor.
int main(int argc, char *argv[])
{
    // 1.
    const QByteArray noDisplay = DisplayCheck::missing(argc, argv);
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", noDisplay.constData());
        return 1;
    }
    // 2.
    InheritedSignals::reset();
    // 3.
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
    };
    const QByteArrayList playerEnvironment = launcherOnly.playerEnvironment();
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
    try {
        // 5.
        folder = ApplicationFolder::enter();
        // 6. Another launcher runs in this folder: it has come to the front in this one's stead.
        oneLauncher.emplace(ApplicationFolder::identity());
        if (!oneLauncher->claim())
            std::_Exit(0);
    } catch (const PlatformError &error) {
        noFolder = error;
    }

    // 7.
    QtMessageBoxes messages;
    DetachedPrograms programs(playerEnvironment);
    int status = 0;
    bool ended = false;
    Platform platform(AppInfo::forDirectory(folder), messages, programs, [&](int code) {
        status = code;
        ended = true;
        QCoreApplication::exit(code);
    });
    if (noFolder) {
        // Never a guess at the folder: nothing is read, written or started.
        platform.reportError(*noFolder);
    } else {
        Launcher::registerWindows(platform);
        Launcher::start(platform);
    }
    if (!ended)
        status = app.exec();
    // 8. Nothing is left to save and the started programs run on their own: leave at once
    // rather than tear down every widget and the toolkit while the player waits.
    if (oneLauncher)
        oneLauncher->release();
    std::fflush(nullptr);
    std::_Exit(status);
}
