#include "platform/applicationfolder.h"
#include "platform/displaycheck.h"
#include "platform/fontwarmup.h"
#include "platform/launcheronlyenvironment.h"
#include "platform/onelauncher.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "platform/programs.h"
#include "setting/versionsetting.h"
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

int main(int argc, char *argv[])
{
    const QByteArray noDisplay = DisplayCheck::missing(argc, argv);
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", noDisplay.constData());
        return 1;
    }

    // With no settings to read, the launcher opens with a message box, which needs the fonts
    // before it can show.
    FontWarmUp::startUnlessReadable(VersionSetting::path(QString()));
    // Read by the toolkit as it starts, and given back before anything else runs.
    LauncherOnlyEnvironment launcherOnly{
        // Qt's own event loop rather than GLib's: its timers wake to the microsecond, not the
        // next millisecond, and it starts a little lighter.
        {"QT_NO_GLIB", "1"},
        // The launcher has no text field: no input method to load and connect before it shows.
        {"QT_IM_MODULE", "none"},
    };
    std::optional<DisplayCheck::OpeningGuard> opening(std::in_place);
    QApplication app(argc, argv);
    opening.reset();
    launcherOnly.restore();
    // The launcher ends only where it means to, whichever of its windows is open.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(programIcon());

    QString folder;
    std::optional<PlatformError> noFolder;
    std::optional<OneLauncherPerFolder> oneLauncher;
    try {
        folder = ApplicationFolder::enter();
        oneLauncher.emplace(ApplicationFolder::identity());
        // Another launcher runs in this folder: it has come to the front in this one's stead.
        if (!oneLauncher->claim())
            std::_Exit(0);
    } catch (const PlatformError &error) {
        noFolder = error;
    }

    QtMessageBoxes messages;
    DetachedPrograms programs;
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
    // Nothing is left to save and the started programs run on their own: leave at once
    // rather than tear down every widget and the toolkit while the player waits.
    if (oneLauncher)
        oneLauncher->release();
    std::fflush(nullptr);
    std::_Exit(status);
}
