// The terminal's signals as the launcher takes them: into the event loop, never ending it there,
// and at their defaults again for every program it starts.
#include "startup/inheritedsignals.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

class TestInheritedSignals : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs after the launcher's own start-up step, the signals having come to it at
    // their defaults, as from a shell, whatever the test inherited.
    void initTestCase()
    {
        for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE})
            std::signal(signal, SIG_DFL);
        InheritedSignals::reset();
    }

    void anEndingSignalComesThroughTheEventLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGHUP, its terminal closed") << int(SIGHUP);
        QTest::newRow("SIGINT, Ctrl+C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void anEndingSignalComesThroughTheEventLoop()
    {
        QFETCH(int, signal);
        EndingSignals endings;
        QSignalSpy arrived(&endings, &EndingSignals::arrived);
        QCOMPARE(::raise(signal), 0);
        QTRY_COMPARE(arrived.size(), 1);
        QCOMPARE(arrived.first().first().toInt(), signal);
    }

    void aWriteToAGoneReaderOnlyFails()
    {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[0]);
        QCOMPARE(::write(ends[1], "x", 1), ssize_t(-1));
        QCOMPARE(errno, EPIPE);
        ::close(ends[1]);
    }

    // Caught, not ignored: an ignored signal would stay ignored in the programs started, and the
    // game would then outlive a Ctrl+C of its own terminal.
    void aProgramStartedGetsThemAtTheirDefaults()
    {
        int out[2];
        QCOMPARE(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char sh[] = "/bin/sh", dashC[] = "-c", script[] = "exec grep '^SigIgn:' /proc/self/status";
        char *argv[] = {sh, dashC, script, nullptr};
        pid_t child = 0;
        QCOMPARE(posix_spawn(&child, sh, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        QFile reader;
        QVERIFY(reader.open(out[0], QIODevice::ReadOnly, QFile::AutoCloseHandle));
        const QByteArray line = reader.readAll().trimmed();
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        bool ok = false;
        const qulonglong ignored = line.mid(line.indexOf(':') + 1).trimmed().toULongLong(&ok, 16);
        QVERIFY2(ok, line.constData());
        for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE})
            QVERIFY2(!(ignored & (1ULL << (signal - 1))), qPrintable(QStringLiteral("signal %1 ignored").arg(signal)));
    }

    // Started through nohup: the player asked for no end by SIGHUP, before "Yes" too.
    void aSignalIgnoredFromTheStartStaysIgnored()
    {
        std::signal(SIGHUP, SIG_IGN);
        InheritedSignals::reset();
        struct sigaction now = {};
        QCOMPARE(::sigaction(SIGHUP, nullptr, &now), 0);
        const bool ignored = now.sa_handler == SIG_IGN;
        std::signal(SIGHUP, SIG_DFL);
        InheritedSignals::reset();
        QVERIFY(ignored);
    }
};

QTEST_GUILESS_MAIN(TestInheritedSignals)
#include "tst_inheritedsignals.moc"
