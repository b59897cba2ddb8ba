#pragma once
// Drives windows on the test's X display from outside, as a player would, with xdotool.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

class XDriver
{
public:
    explicit XDriver(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) : m_env(std::move(env)) {}

    QString xdotool(const QStringList &args) const { return run(QStringLiteral("xdotool"), args).output; }
    // Another X client's output, such as xrandr's or xprop's.
    QString outputOf(const QString &program, const QStringList &args) const { return run(program, args).output; }
    // The ids `xdotool search` finds, in its order. A window that goes away while xdotool walks
    // the tree makes it die on the X error with nothing printed, as if nothing matched: such a
    // walk is asked again, and only one that ends without an error counts.
    QStringList search(const QStringList &args) const
    {
        return lines(clean(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + args));
    }
    // The top-level windows from the top of the stack down.
    QList<qulonglong> stack() const
    {
        QList<qulonglong> ids;
        for (const QString &line : lines(clean(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}))) {
            bool ok = false;
            const qulonglong id = line.trimmed().section(QLatin1Char(' '), 0, 0).toULongLong(&ok, 16);
            if (ok)
                ids << id;
        }
        return ids;
    }
    // The visible window whose title matches `pattern`, waiting up to `waitMs` for it: long
    // enough for a busy two-core machine, and only a failing test waits it out.
    QString window(const QString &pattern, int waitMs = 30000) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const QStringList ids = search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
            if (!ids.isEmpty())
                return ids.last();
            QTest::qWait(50);
        } while (clock.elapsed() < waitMs);
        return QString();
    }
    bool visible(const QString &pattern) const
    {
        return !search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern}).isEmpty();
    }
    void click(const QString &window, int x, int y) const
    {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                 QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
    }
    // Keys to a window that has the keyboard, as a window manager would give it.
    void keys(const QString &window, const QStringList &names) const
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        for (const QString &name : names) {
            xdotool({QStringLiteral("key"), name});
            QTest::qWait(50);
        }
    }
    void dismiss(const QString &messageWindow) const { keys(messageWindow, {QStringLiteral("Return")}); }
    // A property of a window as xprop prints it: "NAME(TYPE) = VALUE".
    QString property(const QString &window, const QString &name) const
    {
        return clean(QStringLiteral("xprop"), {QStringLiteral("-id"), window, name});
    }

private:
    struct Answer
    {
        QString output;
        bool clean = false; // ended by itself, with nothing on its error output
    };
    Answer run(const QString &program, const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(program, args);
        const bool ended = p.waitForFinished(10000);
        Answer a;
        a.output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        a.clean = ended && p.exitStatus() == QProcess::NormalExit && p.readAllStandardError().isEmpty();
        return a;
    }
    // The output of the first run without an X error, asked for up to about 10 s; a test that
    // never gets one fails on it rather than reading a half-answer.
    QString clean(const QString &program, const QStringList &args) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const Answer a = run(program, args);
            if (a.clean)
                return a.output;
            QTest::qWait(50);
        } while (clock.elapsed() < 10000);
        qFatal("%s %s never answered without an X error", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))));
    }
    static QStringList lines(const QString &output)
    {
        return output.isEmpty() ? QStringList() : output.split(QLatin1Char('\n'));
    }
    QProcessEnvironment m_env;
};
