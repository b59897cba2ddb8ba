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

    QString xdotool(const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The visible window whose title matches `pattern`, waiting up to `waitMs` for it.
    QString window(const QString &pattern, int waitMs = 10000) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), pattern});
            if (!ids.isEmpty())
                return ids.split(QLatin1Char('\n')).last();
            QTest::qWait(50);
        } while (clock.elapsed() < waitMs);
        return QString();
    }
    bool visible(const QString &pattern) const
    {
        return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
                    .isEmpty();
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

private:
    QProcessEnvironment m_env;
};
