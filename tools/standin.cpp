// Stands in for the game and the two minimizers: notes when it was started, in a log
// beside the launcher, and shows for a few seconds which program it plays.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <cstdlib>

namespace {
// The game's folder: where the stand-in lives, or its parent for the minimizers.
QString gameDirectory(const QFileInfo &self)
{
    QDir dir = self.absoluteDir();
    if (dir.dirName() == QLatin1String("Orvalet"))
        dir.cdUp();
    return dir.absolutePath();
}

int lingerMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("STANDIN_LINGER_MS", &ok);
    return ok ? ms : 4000;
}
} // namespace

int main(int argc, char *argv[])
{
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    const QFileInfo self(QString::fromLocal8Bit(argv[0]));

    QFile log(gameDirectory(self) + QStringLiteral("/standins.log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // One write per line, so lines from programs started close together never mix.
        log.write(QStringLiteral("%1 %2 %3\n").arg(self.fileName()).arg(startedAt)
                      .arg(QCoreApplication::applicationPid()).toUtf8());
        log.close();
    }

    const bool display = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (!display) {
        // Still running a while, as the real programs would.
        QCoreApplication app(argc, argv);
        QTimer::singleShot(lingerMs(), &app, &QCoreApplication::quit);
        return app.exec();
    }
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Stand-in for %1").arg(self.fileName()));
    label.setWindowTitle(QStringLiteral("Stand-in: %1").arg(self.fileName()));
    label.setMargin(16);
    label.show();
    QTimer::singleShot(lingerMs(), &app, &QCoreApplication::quit);
    return app.exec();
}
