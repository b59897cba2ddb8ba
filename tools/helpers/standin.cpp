// Stands in for the game and the two minimizers: notes when it was started, in a log
// beside the launcher, and shows for a few seconds which program it plays.
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
// The game's folder, as bytes: where the stand-in lives, or its parent for the minimizers. Kept
// as bytes so that a folder name in no valid encoding is still found.
QByteArray gameDirectory(const char *self)
{
    QByteArray dir(self);
    const qsizetype slash = dir.lastIndexOf('/');
    if (slash < 0)
        return ".";
    dir.truncate(slash);
    // In whatever letter case the game folder holds it.
    if (dir.toLower().endsWith("/orvalet"))
        dir.chop(int(sizeof("/Orvalet")) - 1);
    return dir;
}

QByteArray baseName(const char *self)
{
    const QByteArray path(self);
    return path.mid(path.lastIndexOf('/') + 1);
}

// One write per line, so lines from programs started close together never mix.
void appendLine(const QByteArray &path, const QByteArray &line)
{
    if (FILE *file = std::fopen(path.constData(), "ab")) {
        std::fwrite(line.constData(), 1, size_t(line.size()), file);
        std::fclose(file);
    }
}

int lingerMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("STANDIN_LINGER_MS", &ok);
    return ok ? ms : 4000;
}

// Where each descriptor named in STANDIN_RECORD_FDS leads, as this program was started with it:
// "N=TARGET" or "N closed". Read before this program opens any file of its own.
QByteArrayList descriptors()
{
    QByteArrayList found;
    for (const QByteArray &number : qgetenv("STANDIN_RECORD_FDS").split(',')) {
        if (number.isEmpty())
            continue;
        char target[4096];
        const ssize_t length = ::readlink(("/proc/self/fd/" + number).constData(), target, sizeof target);
        found << (length < 0 ? number + " closed" : number + '=' + QByteArray(target, length));
    }
    return found;
}
} // namespace

int main(int argc, char *argv[])
{
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    const QByteArrayList started = descriptors();
    const QByteArray name = baseName(argv[0]);
    const QByteArray game = gameDirectory(argv[0]);
    // Before the start's line, so that the start's line tells all the rest is there.
    for (const QByteArray &descriptor : started)
        appendLine(game + "/standins.fds", name + ' ' + descriptor + '\n');
    appendLine(game + "/standins.log",
               name + ' ' + QByteArray::number(startedAt) + ' ' + QByteArray::number(QCoreApplication::applicationPid()) + '\n');

    // The variables named in STANDIN_RECORD_ENV, as this program found them.
    const QByteArrayList recorded = qgetenv("STANDIN_RECORD_ENV").split(',');
    for (const QByteArray &variable : recorded) {
        if (variable.isEmpty())
            continue;
        const QByteArray state = qEnvironmentVariableIsSet(variable.constData())
                                     ? "=" + qgetenv(variable.constData())
                                     : QByteArray(" unset");
        appendLine(game + "/standins.env", name + ' ' + variable + state + '\n');
    }

    const bool display = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (!display) {
        // Still running a while, as the real programs would.
        QCoreApplication app(argc, argv);
        QTimer::singleShot(lingerMs(), &app, &QCoreApplication::quit);
        return app.exec();
    }
    QApplication app(argc, argv);
    const QString program = QString::fromUtf8(name);
    QLabel label(QStringLiteral("Stand-in for %1").arg(program));
    label.setWindowTitle(QStringLiteral("Stand-in: %1").arg(program));
    label.setMargin(16);
    label.show();
    QTimer::singleShot(lingerMs(), &app, &QCoreApplication::quit);
    return app.exec();
}
