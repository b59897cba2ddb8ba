#include "platform/platform.h"
#include "platform/programs.h"
#include "windows/launcher.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The launcher ends only where it means to, whichever of its windows is open.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvalet.png")));

    QtMessageBoxes messages;
    DetachedPrograms programs;
    int status = 0;
    bool ended = false;
    Platform platform(AppInfo::forDirectory(QCoreApplication::applicationDirPath()), messages,
                      programs, [&](int code) {
                          status = code;
                          ended = true;
                          QCoreApplication::exit(code);
                      });
    Launcher::registerWindows(platform);
    Launcher::start(platform);
    if (ended)
        return status; // ended before the event loop ran, e.g. by a start-up failure
    return app.exec();
}
