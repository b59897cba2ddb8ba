// Windows programs on Linux: the `wine start` command the launcher builds, the prefix it
// picks, and how a start is watched, against a stand-in for Wine (the real Wine runs in
// tst_wineroad).
#include "platform/programs/wine.h"
#include "support/expectedtexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {
using Entries = QByteArrayList;

// A folder that Wine would take for a prefix.
void makePrefix(const QString &folder)
{
    // Both parts are needed for the folder to count as a prefix. The row with only drive_c, the
    // folder called "half" further down, expects no WINEPREFIX at all.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/drive_c")));
    QFile reg(folder + QStringLiteral("/system.reg"));
    QVERIFY(reg.open(QIODevice::WriteOnly));
}

// Wine::commandFor and the environment lists work on bytes, so a QString path goes through Qt's
// own file name encoding before it is compared or handed to a system call.
QByteArray bytes(const QString &path) { return QFile::encodeName(path); }

// The entries of NAME, as NAME=value.
QByteArrayList entriesOf(const QByteArrayList &environment, const QByteArray &name)
{
    // Duplicates are kept, so comparing the result with a list of one entry also shows that the
    // name is not set twice.
    QByteArrayList found;
    for (const QByteArray &entry : environment) {
        if (entry.startsWith(name + '='))
            found << entry;
    }
    return found;
}

QMap<QByteArray, QByteArrayList> readLog(const QString &path)
{
    QMap<QByteArray, QByteArrayList> fields;
    QFile log(path);
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : log.readAll().split('\n')) {
            // Only the first '=' divides the line, so a value may hold more of them: "arg=/a=b"
            // gives "arg" and "/a=b". A line without one, or with nothing before it, is passed
            // over, as is the empty piece after the last line break.
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                fields[line.left(eq)] << line.mid(eq + 1);
        }
    }
    return fields;
}
} // namespace

class TestWine : public QObject
{
    Q_OBJECT

private:
    std::optional<QTemporaryDir> m_dir;
    QString m_game;

private slots:
    // Each test starts from a scratch folder holding an empty game folder whose name has
    // blanks and letters outside ASCII.
    void init()
    {
        m_dir.emplace();
        m_game = m_dir->path() + QStringLiteral("/Zelk MP \u00e4\u65e5");
        QVERIFY(QDir().mkpath(m_game + QStringLiteral("/Orvalet")));
    }
    void cleanup() { m_dir.reset(); }

    void theCommandIsWineStartMinimizedWithTheUnixPath_data()
    {
        QTest::addColumn<Entries>("environment");
        QTest::addColumn<QByteArray>("wine");
        QTest::addColumn<QByteArray>("winedebug"); // null: not set
        QTest::newRow("wine from PATH, silenced") << Entries{"PATH=/usr/bin", "HOME=/root"} << QByteArray("wine")
                                                  << QByteArray("-all");
        QTest::newRow("the player's WINE") << Entries{"WINE=/opt/wine 9/bin/wine"} << QByteArray("/opt/wine 9/bin/wine")
                                           << QByteArray("-all");
        QTest::newRow("an empty WINE counts as unset") << Entries{"WINE="} << QByteArray("wine") << QByteArray("-all");
        QTest::newRow("the player's WINEDEBUG is kept") << Entries{"WINEDEBUG=+relay"} << QByteArray("wine")
                                                        << QByteArray("+relay");
        QTest::newRow("an empty WINEDEBUG is kept as the player set it") << Entries{"WINEDEBUG="} << QByteArray("wine")
                                                                         << QByteArray("");
    }
    void theCommandIsWineStartMinimizedWithTheUnixPath()
    {
        QFETCH(Entries, environment);
        QFETCH(QByteArray, wine);
        QFETCH(QByteArray, winedebug);
        const QByteArray program = bytes(m_game) + "/Orvalet/DATA_2.zlk";

        const Wine::Command command = Wine::commandFor(program, environment);

        QCOMPARE(command.argv, (QByteArrayList{wine, "start", "/min", "/unix", program}));
        QCOMPARE(command.folder, bytes(m_game) + "/Orvalet");
        QCOMPARE(entriesOf(command.environment, "WINEDEBUG"), QByteArrayList{"WINEDEBUG=" + winedebug});
        QVERIFY(entriesOf(command.environment, "WINEPREFIX").isEmpty());
        // Everything else passes on as it was.
        for (const QByteArray &entry : environment)
            QVERIFY2(command.environment.contains(entry), entry.constData());
    }

    void wineReadsTheFolderNameInTheCharacterSetItIsWrittenIn_data()
    {
        QTest::addColumn<QByteArray>("folder"); // the game folder's name, as bytes
        QTest::addColumn<Entries>("environment");
        QTest::addColumn<Entries>("locale");    // the LC_ALL, LC_CTYPE and LANG entries Wine gets
        const QByteArray utf8("Zelk \xc3\xa4");
        QTest::newRow("UTF-8 letters, no locale set: a UTF-8 character type")
            << utf8 << Entries{} << Entries{"LC_CTYPE=C.UTF-8"};
        QTest::newRow("UTF-8 letters under LANG=C: a UTF-8 character type, the rest kept")
            << utf8 << Entries{"LANG=C"} << Entries{"LANG=C", "LC_CTYPE=C.UTF-8"};
        QTest::newRow("UTF-8 letters under LC_ALL=C: its value for the rest")
            << utf8 << Entries{"LC_ALL=C", "LANG=de_DE.UTF-8"} << Entries{"LANG=C", "LC_CTYPE=C.UTF-8"};
        QTest::newRow("UTF-8 letters under a UTF-8 locale: as it was")
            << utf8 << Entries{"LANG=de_DE.utf8"} << Entries{"LANG=de_DE.utf8"};
        QTest::newRow("an ASCII name: the player's locale as it was")
            << QByteArray("Zelk MP") << Entries{"LANG=C"} << Entries{"LANG=C"};
        QTest::newRow("Latin-1 bytes: left to the locale they may belong to")
            << QByteArray("Zelk \xe4") << Entries{"LANG=de_DE.ISO-8859-1"} << Entries{"LANG=de_DE.ISO-8859-1"};
    }
    void wineReadsTheFolderNameInTheCharacterSetItIsWrittenIn()
    {
        QFETCH(QByteArray, folder);
        QFETCH(Entries, environment);
        QFETCH(Entries, locale);
        const Wine::Command command = Wine::commandFor("/games/" + folder + "/VEVEDA.exe", environment);
        QByteArrayList found;
        for (const QByteArray &entry : command.environment) {
            if (entry.startsWith("LC_") || entry.startsWith("LANG="))
                found << entry;
        }
        std::sort(found.begin(), found.end());
        std::sort(locale.begin(), locale.end());
        QCOMPARE(found, locale);
    }

    void bothProgramsRunInThePrefixTheGameWasInstalledIn_data()
    {
        QTest::addColumn<QString>("installedIn"); // the prefix folder, under the scratch folder; empty: none
        QTest::addColumn<QString>("program");     // under the game folder
        QTest::addColumn<Entries>("environment");
        QTest::addColumn<QString>("expected");    // the WINEPREFIX entry, "$P" for the prefix; empty: none
        const Entries none;
        QTest::newRow("a game outside any prefix uses Wine's default")
            << QString() << QStringLiteral("VEVEDA.exe") << none << QString();
        QTest::newRow("a game inside a prefix runs in it")
            << QStringLiteral("pfx") << QStringLiteral("VEVEDA.exe") << none << QStringLiteral("WINEPREFIX=$P");
        QTest::newRow("its minimizer finds the same prefix")
            << QStringLiteral("pfx") << QStringLiteral("Orvalet/DATA_1.zlk") << none << QStringLiteral("WINEPREFIX=$P");
        QTest::newRow("the player's WINEPREFIX comes first")
            << QStringLiteral("pfx") << QStringLiteral("VEVEDA.exe") << Entries{"WINEPREFIX=/home/p/.wine-zelk"}
            << QStringLiteral("WINEPREFIX=/home/p/.wine-zelk");
        QTest::newRow("an empty WINEPREFIX counts as unset")
            << QStringLiteral("pfx") << QStringLiteral("VEVEDA.exe") << Entries{"WINEPREFIX="}
            << QStringLiteral("WINEPREFIX=$P");
        QTest::newRow("a folder with drive_c but no registry is no prefix")
            << QStringLiteral("half") << QStringLiteral("VEVEDA.exe") << none << QString();
    }
    void bothProgramsRunInThePrefixTheGameWasInstalledIn()
    {
        QFETCH(QString, installedIn);
        QFETCH(QString, program);
        QFETCH(Entries, environment);
        QFETCH(QString, expected);
        QString game = m_game;
        if (!installedIn.isEmpty()) {
            const QString prefix = m_dir->path() + QLatin1Char('/') + installedIn;
            game = prefix + QStringLiteral("/drive_c/Games/Zelk MP \u00e4");
            QVERIFY(QDir().mkpath(game + QStringLiteral("/Orvalet")));
            if (installedIn == QLatin1String("half"))
                QVERIFY(QDir().mkpath(prefix + QStringLiteral("/drive_c")));
            else
                makePrefix(prefix);
            expected.replace(QStringLiteral("$P"), prefix);
        }

        const Wine::Command command = Wine::commandFor(bytes(game + QLatin1Char('/') + program), environment);

        const QByteArrayList prefixes = entriesOf(command.environment, "WINEPREFIX");
        QCOMPARE(prefixes, expected.isEmpty() ? QByteArrayList() : QByteArrayList{bytes(expected)});
    }

    void aPrefixOfAnotherUserIsNotTaken()
    {
        // Only root may give a file to another user. Without that right the test is skipped, since
        // the chown below would fail.
        if (::geteuid() != 0)
            QSKIP("needs root, to give the prefix to another user");
        const QString prefix = m_dir->path() + QStringLiteral("/theirs");
        makePrefix(prefix);
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/drive_c/Zelk")));
        // Checked while the prefix still belongs to the user running the test, so that the empty
        // result after the chown can only come from the change of owner.
        QCOMPARE(Wine::prefixOf(bytes(prefix + QStringLiteral("/drive_c/Zelk"))), bytes(prefix));
        // Only the prefix folder itself changes hands. The drive_c in it keeps its owner, so the
        // answer turns on who owns the top folder.
        QCOMPARE(::chown(bytes(prefix).constData(), 65534, 65534), 0);
        QCOMPARE(Wine::prefixOf(bytes(prefix + QStringLiteral("/drive_c/Zelk"))), QByteArray());
    }

    void aStartIsWatchedUntilTheProgramRuns_data()
    {
        QTest::addColumn<QByteArray>("does");   // what the stand-in for Wine does
        QTest::addColumn<bool>("bits32");
        QTest::addColumn<bool>("already");      // one instance runs before the start
        QTest::addColumn<bool>("running");      // reported running
        QTest::addColumn<QString>("reason");    // empty: no failure follows
        const QString noWine32 = Expected::no32BitWine(QStringLiteral("Probe.exe"));
        QTest::newRow("wine start returns and the program runs")
            << QByteArray("run") << true << false << true << QString();
        QTest::newRow("a 32-bit program that dies as soon as Wine started it")
            << QByteArray("brief") << true << false << true << noWine32;
        QTest::newRow("a 32-bit program that Wine started without running it")
            << QByteArray("nothing") << true << false << false << noWine32;
        QTest::newRow("a 64-bit program that Wine started without running it")
            << QByteArray("nothing") << false << false << false << QStringLiteral("Probe.exe did not start in Wine.");
        QTest::newRow("a second instance that ends at once while the first runs on")
            << QByteArray("brief") << true << true << true << QString();
        QTest::newRow("wine start fails")
            << QByteArray("fail") << true << false << false << QStringLiteral("Wine could not start Probe.exe (status 3).");
        QTest::newRow("wine start never returns")
            << QByteArray("hang") << true << false << false << QStringLiteral("Wine did not start Probe.exe within 0.5 seconds.");
    }
    void aStartIsWatchedUntilTheProgramRuns()
    {
        QFETCH(QByteArray, does);
        QFETCH(bool, bits32);
        QFETCH(bool, already);
        QFETCH(bool, running);
        QFETCH(QString, reason);
        // The program as Wine runs it (a name no other test's program has): a process named
        // after its file, a Wine loader underneath.
        const QString loader = m_dir->path() + QStringLiteral("/wine-loader");
        const QString named = m_dir->path() + QStringLiteral("/Probe.exe");
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), loader));
        QVERIFY(QFile::link(loader, named));
        const QString log = m_dir->path() + QStringLiteral("/wine.log");
        // A descriptor the launcher holds open without close-on-exec: no program may keep it.
        const int stray = ::open("/dev/null", O_RDONLY);
        QVERIFY(stray > 2);
        qputenv("WINE", FAKEWINE_SCRIPT);
        qputenv("FAKEWINE_DOES", does);
        qputenv("FAKEWINE_LOG", bytes(log));
        qputenv("FAKEWINE_PROGRAM", bytes(named));
        qputenv("FAKEWINE_CHECK_FD", QByteArray::number(stray));
        qunsetenv("WINEDEBUG");
        qunsetenv("WINEPREFIX");
        const QString program = m_game + QStringLiteral("/Probe.exe");
        qint64 first = 0;
        if (already)
            QVERIFY(QProcess::startDetached(named, {QStringLiteral("30")}, QString(), &first));

        WineStarts starts(500);
        QStringList reports;
        starts.start(program, bits32, [&] { reports << QStringLiteral("running"); },
                     [&](const QString &why) { reports << why; });
        ::close(stray);
        QVERIFY2(reports.isEmpty(), "reported before wine start had returned");
        // Long enough for the program to be seen and to live on, or for the start to fail.
        QTRY_VERIFY_WITH_TIMEOUT(reports.size() == int(running) + int(!reason.isEmpty()), 5000);
        QTest::qWait(700);

        QStringList expected;
        if (running)
            expected << QStringLiteral("running");
        if (!reason.isEmpty())
            expected << reason;
        QCOMPARE(reports, expected);
        const auto fields = readLog(log);
        if (does == "run")
            ::kill(pid_t(fields.value("program").value(0).toInt()), SIGTERM);
        if (first)
            ::kill(pid_t(first), SIGTERM);
        // Run from an argument list in the program's folder, with nothing of the launcher's.
        QCOMPARE(fields.value("cwd"), QByteArrayList{bytes(m_game)});
        QCOMPARE(fields.value("stdin"), QByteArrayList{"/dev/null"});
        QCOMPARE(fields.value("stdout"), QByteArrayList{"/dev/null"});
        QCOMPARE(fields.value("stderr"), QByteArrayList{"/dev/null"});
        QCOMPARE(fields.value("inherited"), QByteArrayList{"none"});
        QCOMPARE(fields.value("WINEDEBUG"), QByteArrayList{"-all"});
        QCOMPARE(fields.value("WINEPREFIX"), QByteArrayList{"<unset>"});
        if (does == "hang") {
            // Ended, not left behind.
            const QByteArray pid = fields.value("pid").value(0);
            QTRY_VERIFY(!QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)));
        }
    }

    void theArgumentsReachWineExactly()
    {
        const QString log = m_dir->path() + QStringLiteral("/wine.log");
        qputenv("WINE", FAKEWINE_SCRIPT);
        qputenv("FAKEWINE_DOES", "fail");
        qputenv("FAKEWINE_LOG", bytes(log));
        std::optional<QString> failed;
        WineStarts starts;
        // A relative path is made absolute; a name with `$(…)` and quotes stays a name.
        const QString folder = QStringLiteral("it's $(touch x) \"q\"");
        QVERIFY(QDir().mkpath(m_game + QLatin1Char('/') + folder));
        QVERIFY(QDir::setCurrent(m_game));
        starts.start(folder + QStringLiteral("/DATA_2.zlk"), true, [] {}, [&](const QString &why) { failed = why; });
        QTRY_VERIFY(failed);
        QCOMPARE(readLog(log).value("arg"), (QByteArrayList{"start", "/min", "/unix",
                                                           bytes(m_game + QLatin1Char('/') + folder) + "/DATA_2.zlk"}));
        QVERIFY(!QFile::exists(m_game + QStringLiteral("/x")));
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
    }

    void noWineIsSaidAtOnce()
    {
        qputenv("WINE", bytes(m_dir->path() + QStringLiteral("/no/wine")));
        std::optional<QString> failed;
        WineStarts starts;
        starts.start(m_game + QStringLiteral("/Probe.exe"), true, [] { QFAIL("reported running"); },
                     [&](const QString &why) { failed = why; });
        QCOMPARE(failed, Expected::needsWine(QStringLiteral("Probe.exe")));
    }
};

// Runs without a display, as nothing here opens a window. The application object it makes is still
// needed: its event loop drives the timers and process watching that the waits above rely on.
QTEST_GUILESS_MAIN(TestWine)
#include "tst_wine.moc"
