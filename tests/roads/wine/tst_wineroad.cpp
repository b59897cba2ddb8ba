// The real launcher on Linux with real Windows programs: the stand-in built with MinGW plays
// the game and the minimizers, and runs in the real Wine, in the prefix the test run made. Where
// the kernel runs no 32-bit programs, the 64-bit stand-in plays them and the launcher is given
// Wine's 64-bit loader (tests/helpers/hostbits.sh), but where the game's bits are the point.
#include "support/launcherundertest.h"
#include "support/hostbits.h"
#include "support/xdriver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <unistd.h>
#include <memory>
#include <optional>

namespace {
// One line of the stand-ins' log: its name, then key=value fields.
struct Start
{
    QString program;
    QMap<QString, QString> fields;
    qint64 at() const { return fields.value(QStringLiteral("stamp")).toLongLong(); }
};

// The environment entry NAME of a process; null when it has none.
QByteArray environmentValue(qint64 pid, const QByteArray &name)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &entry : environ.readAll().split('\0')) {
        if (entry.startsWith(name + '='))
            return entry.mid(name.size() + 1);
    }
    return {};
}

// The live processes that Wine named `name` in `prefix` (other tests on the machine run
// programs of these names too, and ended ones linger as zombies where nothing reaps them).
QList<qint64> wineProcesses(const QString &name, const QString &prefix)
{
    QList<qint64> found;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ..."
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (line.mid(open + 1, close - open - 1) == name.toUtf8().left(15) && line.mid(close + 2, 1) != "Z"
            && environmentValue(pid, "WINEPREFIX") == QFile::encodeName(prefix))
            found << pid;
    }
    return found;
}

// Wine's own programs of the test's prefix, with a hard limit on each.
int wineserver(const QProcessEnvironment &env, const QString &option)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("timeout"), {QStringLiteral("30"), QStringLiteral("wineserver"), option});
    p.waitForFinished(35000);
    return p.exitCode();
}
} // namespace

class TestWineRoad : public QObject
{
    Q_OBJECT

private:
    QProcessEnvironment m_env;
    std::optional<XDriver> m_x;
    std::optional<QTemporaryDir> m_scratch;
    QString m_game;
    QString m_prefix;
    QString m_installedGame; // a game folder made inside the prefix, to remove
    QString m_freshPrefix;   // a prefix made by a test's first start, to end and remove
    QString m_minimizerLog;  // where the minimizer logs, where not in the game folder
    bool m_kernelRuns32Bit = true;
    QString m_standin;       // the Windows stand-in this host runs
    QByteArray m_wine;       // the Wine this host runs it with
    std::unique_ptr<QProcess> m_launcher;
    std::unique_ptr<QProcess> m_windowManager;
    qint64 m_launcherEndedAt = 0;

    // A window's place on the screen, as the X server has it.
    QRect geometry(const QString &window) const
    {
        QRect at;
        for (const QString &line : m_x->xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                                       .split(QLatin1Char('\n'))) {
            const int value = line.section(QLatin1Char('='), 1).toInt();
            if (line.startsWith(QLatin1String("X=")))
                at.moveLeft(value);
            else if (line.startsWith(QLatin1String("Y=")))
                at.moveTop(value);
            else if (line.startsWith(QLatin1String("WIDTH=")))
                at.setWidth(value);
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                at.setHeight(value);
        }
        return at;
    }
    // openbox on the display, once it has taken over.
    void startOpenbox()
    {
        m_x->outputOf(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        m_windowManager = std::make_unique<QProcess>();
        m_windowManager->setProcessEnvironment(m_env);
        m_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY2(m_windowManager->waitForStarted(), "openbox (package openbox)");
        QTRY_VERIFY_WITH_TIMEOUT(m_x->outputOf(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                     .contains(QStringLiteral("window id")),
                                 15000);
    }

    void stage(const QString &game, const QString &standin = {})
    {
        m_game = game;
        QVERIFY(QDir().mkpath(m_game + QStringLiteral("/Orvalet")));
        QVERIFY(QFile::copy(launcherUnderTest(), m_game + QStringLiteral("/zelk-orvalet")));
        for (const char *name : {"VEVEDA.exe", "Orvalet/DATA_1.zlk", "Orvalet/DATA_2.zlk"})
            QVERIFY(QFile::copy(standin.isEmpty() ? m_standin : standin, m_game + QLatin1Char('/') + QLatin1String(name)));
        QFile settings(m_game + QStringLiteral("/winver.zlk"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("Win 2000/NT/XP\r\n");
    }
    QList<Start> starts() const
    {
        QList<Start> result;
        QByteArray text;
        // A stand-in logs into the folder above its own as Wine has it: for a minimizer whose
        // Orvalet/ is a link, above where the link leads.
        for (const QString &path : {m_game + QStringLiteral("/standins.log"), m_minimizerLog}) {
            QFile log(path);
            if (!path.isEmpty() && log.open(QIODevice::ReadOnly))
                text += log.readAll();
        }
        for (const QByteArray &line : text.split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() < 2)
                continue;
            Start start{QString::fromUtf8(f[0]), {}};
            for (const QByteArray &field : f.mid(1)) {
                const qsizetype eq = field.indexOf('=');
                start.fields.insert(QString::fromUtf8(field.left(eq)), QString::fromUtf8(field.mid(eq + 1)));
            }
            result << start;
        }
        std::sort(result.begin(), result.end(), [](const Start &a, const Start &b) { return a.at() < b.at(); });
        return result;
    }
    // Starts the launcher in the game folder; `wrapper` runs it, e.g. in a namespace of its own.
    void launch(const QProcessEnvironment &env, const QStringList &wrapper = {})
    {
        QStringList command = wrapper;
        command << m_game + QStringLiteral("/zelk-orvalet");
        m_launcher = std::make_unique<QProcess>();
        m_launcher->setProcessEnvironment(env);
        m_launcher->setStandardOutputFile(m_scratch->filePath(QStringLiteral("launcher.out")));
        m_launcher->setStandardErrorFile(m_scratch->filePath(QStringLiteral("launcher.err")));
        connect(m_launcher.get(), &QProcess::finished, this,
                [this] { m_launcherEndedAt = QDateTime::currentMSecsSinceEpoch(); });
        m_launcher->start(command.takeFirst(), command);
        QVERIFY(m_launcher->waitForStarted());
    }
    // Clicks "Yes" on the prompt; returns when.
    qint64 clickYes()
    {
        const QString prompt = m_x->window(QStringLiteral("^Start Zelk MP with minimizer\\? \\(Win 2000/NT/XP vers\\.\\)$"));
        if (prompt.isEmpty())
            return 0;
        const qint64 at = QDateTime::currentMSecsSinceEpoch();
        m_x->click(prompt, 15 + 48, 15 + 9);
        return at;
    }
    void waitForEnd(int timeoutMs = 45000)
    {
        // The first start in a prefix may have Wine bring it up to date first.
        QTRY_VERIFY_WITH_TIMEOUT(m_launcher->state() == QProcess::NotRunning, timeoutMs);
        QCOMPARE(m_launcher->exitStatus(), QProcess::NormalExit);
    }
    // "Yes" clicked: the minimizer, then the game, then the end with status 0.
    void yesStartsBothThenEnds()
    {
        QVERIFY(clickYes());
        waitForEnd();
        QCOMPARE(m_launcher->exitCode(), 0);
        const QList<Start> s = starts();
        QCOMPARE(s.size(), 2);
        QCOMPARE(s[0].program, QStringLiteral("DATA_2.zlk"));
        QCOMPARE(s[1].program, QStringLiteral("VEVEDA.exe"));
    }
    // The error box, dismissed; then the launcher ends with status 1 having run nothing.
    void endsWithTheErrorBox()
    {
        const QString error = m_x->window(QStringLiteral("^Error$"), 30000);
        QVERIFY2(!error.isEmpty(), "no error box");
        QVERIFY(m_launcher->state() == QProcess::Running);
        m_x->dismiss(error);
        waitForEnd();
        QCOMPARE(m_launcher->exitCode(), 1);
        QVERIFY(starts().isEmpty());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under tools/with-display.sh");
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty());
        m_prefix = QStringLiteral(WINE_TEST_PREFIX);
        QVERIFY2(QFile::exists(m_prefix + QStringLiteral("/system.reg")), "the test run's Wine prefix was not made");
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_env.remove(QStringLiteral("WINE"));
        m_env.remove(QStringLiteral("WINEDEBUG"));
        m_env.insert(QStringLiteral("WINEPREFIX"), m_prefix);
        m_env.insert(QStringLiteral("STANDIN_LINGER_MS"), QStringLiteral("8000"));
        m_kernelRuns32Bit = qgetenv("ORVALET_KERNEL_RUNS_32BIT") != "no";
        m_standin = windowsStandIn(PESTANDIN_BINARY, PESTANDIN64_BINARY);
        m_wine = testWine();
        // As a player there has it, who runs 64-bit programs only through Wine's 64-bit loader.
        if (!m_kernelRuns32Bit)
            m_env.insert(QStringLiteral("WINE"), QFile::decodeName(m_wine));
        m_x.emplace(m_env);
    }
    // Each test starts from a fresh game folder whose name has blanks and letters outside
    // ASCII, with the stand-ins and 2000/NT/XP stored, and no wineserver running.
    void init()
    {
        m_scratch.emplace();
        // A home of its own: a start that missed the prefix would make Wine's default one here.
        QVERIFY(QDir().mkpath(m_scratch->filePath(QStringLiteral("home"))));
        m_env.insert(QStringLiteral("HOME"), m_scratch->filePath(QStringLiteral("home")));
        stage(m_scratch->filePath(QStringLiteral("Zelk MP \u00e4\u00df \u65e5\u672c")));
        m_launcherEndedAt = 0;
    }
    void cleanup()
    {
        const bool wasRunning = m_launcher && m_launcher->state() != QProcess::NotRunning;
        if (wasRunning) {
            m_launcher->kill();
            m_launcher->waitForFinished();
        }
        // Ends the stand-ins with every other program of the prefix.
        wineserver(m_env, QStringLiteral("-k"));
        const QString strayPrefix = m_scratch->filePath(QStringLiteral("home/.wine"));
        if (QFile::exists(strayPrefix)) {
            QProcessEnvironment stray = m_env;
            stray.insert(QStringLiteral("WINEPREFIX"), strayPrefix);
            wineserver(stray, QStringLiteral("-k"));
        }
        if (!m_installedGame.isEmpty())
            QDir(m_installedGame).removeRecursively();
        m_installedGame.clear();
        if (!m_freshPrefix.isEmpty()) {
            QProcessEnvironment fresh = m_env;
            fresh.insert(QStringLiteral("WINEPREFIX"), m_freshPrefix);
            wineserver(fresh, QStringLiteral("-k"));
            QDir(m_freshPrefix).removeRecursively();
        }
        m_freshPrefix.clear();
        if (m_windowManager) {
            m_windowManager->kill();
            m_windowManager->waitForFinished();
            m_windowManager.reset();
        }
        m_minimizerLog.clear();
        m_launcher.reset();
        // By its bytes: QTemporaryDir cannot remove a folder whose name Qt cannot decode.
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), m_scratch->path()});
        m_scratch.reset();
        QVERIFY2(!wasRunning, "the launcher was still running");
    }

    void yesStartsBothProgramsMinimizedInWineThenEnds()
    {
        launch(m_env);
        const qint64 clickedAt = clickYes();
        QVERIFY(clickedAt);
        waitForEnd();
        QCOMPARE(m_launcher->exitCode(), 0);

        const QList<Start> s = starts();
        QCOMPARE(s.size(), 2);
        const Start &minimizer = s[0];
        const Start &game = s[1];
        QCOMPARE(minimizer.program, QStringLiteral("DATA_2.zlk"));
        QCOMPARE(game.program, QStringLiteral("VEVEDA.exe"));
        for (const Start &each : s) {
            QCOMPARE(each.fields.value(QStringLiteral("argc")), QStringLiteral("1"));
            QCOMPARE(each.fields.value(QStringLiteral("useshowwindow")), QStringLiteral("1"));
            QCOMPARE(each.fields.value(QStringLiteral("show")), QStringLiteral("2")); // SW_SHOWMINIMIZED
        }
        QCOMPARE(minimizer.fields.value(QStringLiteral("cwd")), m_game + QStringLiteral("/Orvalet"));
        QCOMPARE(game.fields.value(QStringLiteral("cwd")), m_game);
        // In one wineserver, so the minimizer's hotkeys reach the game.
        QCOMPARE(game.fields.value(QStringLiteral("sees")), QStringLiteral("DATA_2.zlk"));
        // The game's step counts from the minimizer running, so it never comes early.
        const qint64 toMinimizer = minimizer.at() - clickedAt;
        const qint64 toGame = game.at() - minimizer.at();
        const qint64 toEnd = m_launcherEndedAt - game.at();
        qInfo("Yes -> minimizer %lld ms, minimizer -> game %lld ms, game -> launcher gone %lld ms", toMinimizer,
              toGame, toEnd);
        QVERIFY2(toGame >= 2000 && toGame < 4000, qPrintable(QString::number(toGame)));
        QVERIFY2(toEnd >= 1500 && toEnd < 4000, qPrintable(QString::number(toEnd)));
        // Both outlive the launcher.
        QCOMPARE(wineProcesses(QStringLiteral("DATA_2.zlk"), m_prefix).size(), 1);
        QCOMPARE(wineProcesses(QStringLiteral("VEVEDA.exe"), m_prefix).size(), 1);
    }

    void aFolderNameQtCannotDecodeGoesThroughTheFirstRun()
    {
        // Renamed to Latin-1 bytes and reached through a link by bytes alone, so that no
        // decoding in this test stands between it and the launcher; no choice stored yet.
        const QByteArray scratch = QFile::encodeName(m_scratch->path());
        const QByteArray name("Zelk L\xe9x");
        QVERIFY(::rename(QFile::encodeName(m_game).constData(), (scratch + '/' + name).constData()) == 0);
        QVERIFY(::symlink(name.constData(), (scratch + "/alias").constData()) == 0);
        m_game = m_scratch->filePath(QStringLiteral("alias"));
        QVERIFY(QFile::remove(m_game + QStringLiteral("/winver.zlk")));
        // Such a name is made in a Latin-1 locale, and Wine reaches the folder in one alone: it
        // reads the path in its locale's character set. One is made for the test.
        const QString locales = m_scratch->filePath(QStringLiteral("locales"));
        QVERIFY(QDir().mkpath(locales));
        QProcess::execute(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                                        QStringLiteral("ISO-8859-1"), locales + QStringLiteral("/de_DE.ISO-8859-1")});
        if (!QFile::exists(locales + QStringLiteral("/de_DE.ISO-8859-1/LC_CTYPE")))
            QSKIP("localedef could not make a Latin-1 locale (package locales)");
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("LOCPATH"), locales);
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.ISO-8859-1"));
        launch(env);

        const QString welcome = m_x->window(QStringLiteral("^Orvalet V0\\.2\\.0$"));
        QVERIFY(!welcome.isEmpty());
        m_x->dismiss(welcome);
        const QString selection = m_x->window(QStringLiteral("^Please select your version of windows$"));
        QVERIFY(!selection.isEmpty());
        m_x->click(selection, 135 + 10, 6 + 6); // Windows 2000/NT/XP
        m_x->click(selection, 18 + 47, 30 + 8); // Confirm
        const QString saved = m_x->window(QStringLiteral("^Orvalet V0\\.2\\.0$"));
        QVERIFY(!saved.isEmpty());
        QFile settings(m_game + QStringLiteral("/winver.zlk"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), QByteArray("Win 2000/NT/XP\r\n"));
        m_x->dismiss(saved);

        yesStartsBothThenEnds();
    }

    void aGameInstalledInAPrefixRunsThereWithItsMinimizer_data()
    {
        QTest::addColumn<bool>("linkedOut"); // its Orvalet/ is a link to a folder outside the prefix
        QTest::newRow("a game folder inside the prefix") << false;
        QTest::newRow("its Orvalet/ a link out of the prefix: the minimizer runs in the game's prefix") << true;
    }
    void aGameInstalledInAPrefixRunsThereWithItsMinimizer()
    {
        QFETCH(bool, linkedOut);
        m_installedGame = m_prefix + QStringLiteral("/drive_c/Zelk MP \u00e4 %1").arg(QCoreApplication::applicationPid());
        stage(m_installedGame);
        if (linkedOut) {
            const QString outside = m_scratch->filePath(QStringLiteral("Orvalet"));
            QVERIFY(QDir().rename(m_installedGame + QStringLiteral("/Orvalet"), outside));
            QVERIFY(QFile::link(outside, m_installedGame + QStringLiteral("/Orvalet")));
            m_minimizerLog = m_scratch->filePath(QStringLiteral("standins.log"));
        }
        QProcessEnvironment env = m_env;
        env.remove(QStringLiteral("WINEPREFIX"));
        launch(env);
        yesStartsBothThenEnds();
        // Both run in it, with no WINEPREFIX given.
        QCOMPARE(wineProcesses(QStringLiteral("DATA_2.zlk"), m_prefix).size(), 1);
        QCOMPARE(wineProcesses(QStringLiteral("VEVEDA.exe"), m_prefix).size(), 1);
        QVERIFY(!QFile::exists(m_scratch->filePath(QStringLiteral("home/.wine"))));
    }

    void aFirstStartInANewPrefixHasWineSetItUpFirstHoweverLongItTakes()
    {
        // A prefix not made yet, under the build folder as the run's own, and a Wine that takes
        // a slow machine's time over the set-up: longer than a start is given.
        m_freshPrefix = m_prefix + QStringLiteral("-first-start");
        QDir(m_freshPrefix).removeRecursively();
        const QString slowWine = m_scratch->filePath(QStringLiteral("slow-wine"));
        QFile script(slowWine);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "[ -e \"$WINEPREFIX/system.reg\" ] || [ -e \"$WINEPREFIX/.update-timestamp\" ] || sleep 25\n"
                     "exec timeout 240 '" + m_wine + "' \"$@\"\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("WINEPREFIX"), m_freshPrefix);
        env.insert(QStringLiteral("WINE"), slowWine);
        // The menu builder would write the prefix's programs into the desktop's menus.
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("winemenubuilder.exe=d"));
        launch(env);
        const qint64 clickedAt = clickYes();
        QVERIFY(clickedAt);
        // Past the 30 s a start is given, the set-up still under way: no box of the launcher's.
        QVERIFY2(m_x->window(QStringLiteral("^Error$"), 35000).isEmpty(), "a box came while Wine set the prefix up");
        waitForEnd(120000);
        QCOMPARE(m_launcher->exitCode(), 0);
        const QList<Start> s = starts();
        QCOMPARE(s.size(), 2);
        QCOMPARE(s[0].program, QStringLiteral("DATA_2.zlk"));
        QCOMPARE(s[1].program, QStringLiteral("VEVEDA.exe"));
        QCOMPARE(s[1].fields.value(QStringLiteral("sees")), QStringLiteral("DATA_2.zlk"));
        const qint64 toMinimizer = s[0].at() - clickedAt, toGame = s[1].at() - s[0].at();
        qInfo("Yes -> minimizer %lld ms (with the set-up), minimizer -> game %lld ms", toMinimizer, toGame);
        QVERIFY2(toMinimizer > 30000, qPrintable(QString::number(toMinimizer)));
        // The game's step still counts from the minimizer running.
        QVERIFY2(toGame >= 2000 && toGame < 4000, qPrintable(QString::number(toGame)));
        QCOMPARE(wineProcesses(QStringLiteral("DATA_2.zlk"), m_freshPrefix).size(), 1);
        QCOMPARE(wineProcesses(QStringLiteral("VEVEDA.exe"), m_freshPrefix).size(), 1);
    }

    void whileThePromptWaitsWinesSessionIsUpAndNoEndsTheWarmUpAlone_data()
    {
        QTest::addColumn<bool>("playersOwn"); // a Windows program of the player's runs in the prefix from before
        QTest::newRow("the first start of the day: no session yet") << false;
        QTest::newRow("a program of the player's own in the prefix: left running") << true;
    }
    void whileThePromptWaitsWinesSessionIsUpAndNoEndsTheWarmUpAlone()
    {
        QFETCH(bool, playersOwn);
        const QString own = m_scratch->filePath(QStringLiteral("Players.exe"));
        if (playersOwn) {
            QVERIFY(QFile::copy(m_standin, own));
            QProcessEnvironment env = m_env;
            env.insert(QStringLiteral("STANDIN_LINGER_MS"), QStringLiteral("60000"));
            QProcess wine;
            wine.setProcessEnvironment(env);
            wine.start(QStringLiteral("timeout"), {QStringLiteral("30"), QFile::decodeName(m_wine), QStringLiteral("start"),
                                                   QStringLiteral("/min"), QStringLiteral("/unix"), own});
            QVERIFY(wine.waitForFinished(35000));
            QTRY_COMPARE_WITH_TIMEOUT(wineProcesses(QStringLiteral("Players.exe"), m_prefix).size(), 1, 20000);
        }
        launch(m_env);
        const QString prompt = m_x->window(QStringLiteral("^Start Zelk MP with minimizer\\? \\(Win 2000/NT/XP vers\\.\\)$"));
        QVERIFY(!prompt.isEmpty());
        // Up before "Yes": Wine's desktop, and the idle program that holds the session.
        QTRY_VERIFY_WITH_TIMEOUT(!wineProcesses(QStringLiteral("cmd.exe"), m_prefix).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!wineProcesses(QStringLiteral("explorer.exe"), m_prefix).isEmpty(), 20000);
        m_x->click(prompt, 159 + 48, 15 + 9); // "No"
        waitForEnd();
        QCOMPARE(m_launcher->exitCode(), 0);
        // Ended with the launcher; what else runs in the prefix is Wine's to end, or the player's.
        QTRY_VERIFY_WITH_TIMEOUT(wineProcesses(QStringLiteral("cmd.exe"), m_prefix).isEmpty(), 5000);
        QVERIFY(starts().isEmpty());
        if (playersOwn) {
            QTest::qWait(1000);
            QCOMPARE(wineProcesses(QStringLiteral("Players.exe"), m_prefix).size(), 1);
        }
    }

    void aNewPrefixIsSetUpWhileThePromptWaits()
    {
        // A prefix not made yet, under the build folder as the run's own.
        m_freshPrefix = m_prefix + QStringLiteral("-while-reading");
        QDir(m_freshPrefix).removeRecursively();
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("WINEPREFIX"), m_freshPrefix);
        // The menu builder would write the prefix's programs into the desktop's menus.
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("winemenubuilder.exe=d"));
        launch(env);
        QVERIFY(!m_x->window(QStringLiteral("^Start Zelk MP with minimizer\\? \\(Win 2000/NT/XP vers\\.\\)$")).isEmpty());
        // No click yet: Wine sets the prefix up, and once it is over the idle program holds its session.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_freshPrefix + QStringLiteral("/system.reg")), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(!wineProcesses(QStringLiteral("cmd.exe"), m_freshPrefix).isEmpty(), 120000);
        QVERIFY(starts().isEmpty());
        yesStartsBothThenEnds();
        QCOMPARE(wineProcesses(QStringLiteral("DATA_2.zlk"), m_freshPrefix).size(), 1);
        QCOMPARE(wineProcesses(QStringLiteral("VEVEDA.exe"), m_freshPrefix).size(), 1);
    }

    void aSetUpKeepsItsLineInSightAndALauncherEndedDuringItLeavesAWholePrefix_data()
    {
        QTest::addColumn<bool>("openbox");
        QTest::newRow("no window manager") << false;
        QTest::newRow("openbox") << true;
    }
    void aSetUpKeepsItsLineInSightAndALauncherEndedDuringItLeavesAWholePrefix()
    {
        QFETCH(bool, openbox);
        // A prefix not made yet, under the build folder as the run's own.
        m_freshPrefix = m_prefix + QStringLiteral("-ended-in-set-up");
        QDir(m_freshPrefix).removeRecursively();
        const QString limitedWine = m_scratch->filePath(QStringLiteral("limited-wine"));
        QFile script(limitedWine);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec timeout 240 '" + m_wine + "' \"$@\"\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("WINEPREFIX"), m_freshPrefix);
        env.insert(QStringLiteral("WINE"), limitedWine);
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("winemenubuilder.exe=d"));
        if (openbox)
            startOpenbox();
        const QString promptName = QStringLiteral("^Start Zelk MP with minimizer\\? \\(Win 2000/NT/XP vers\\.\\)$");
        launch(env);
        const qint64 clickedAt = clickYes();
        QVERIFY(clickedAt);
        // Wine's own box, at the middle of the screen, leaves the prompt and its line in sight.
        const QString box = m_x->window(QStringLiteral("^Wine$"), 20000);
        QVERIFY2(!box.isEmpty(), "Wine showed no box while it set the prefix up");
        const QRect boxAt = geometry(box);
        QTRY_VERIFY2_WITH_TIMEOUT(!geometry(m_x->window(promptName)).intersects(boxAt),
                                  qPrintable(QStringLiteral("the prompt at %1,%2 %3x%4 under Wine's box at %5,%6 %7x%8")
                                                 .arg(geometry(m_x->window(promptName)).x()).arg(geometry(m_x->window(promptName)).y())
                                                 .arg(geometry(m_x->window(promptName)).width()).arg(geometry(m_x->window(promptName)).height())
                                                 .arg(boxAt.x()).arg(boxAt.y()).arg(boxAt.width()).arg(boxAt.height())),
                                  2000);

        // The launcher ended some 4 s into the set-up, which runs in a session of its own.
        QTest::qWait(int(qMax<qint64>(0, clickedAt + 4000 - QDateTime::currentMSecsSinceEpoch())));
        m_launcher->kill();
        QVERIFY(m_launcher->waitForFinished());
        QVERIFY(starts().isEmpty());

        // The next start waits for that set-up as for its own, with its line clear of the box.
        launch(env);
        QVERIFY(clickYes());
        QTest::qWait(1000);
        const QString stillThere = m_x->window(QStringLiteral("^Wine$"), 0);
        if (!stillThere.isEmpty()) {
            const QRect prompt = geometry(m_x->window(promptName));
            QVERIFY2(!prompt.intersects(geometry(stillThere)), "the next start's prompt under Wine's box");
        }
        QVERIFY2(m_x->window(QStringLiteral("^Error$"), 0).isEmpty(), "a box came while Wine set the prefix up");
        waitForEnd(180000);
        QCOMPARE(m_launcher->exitCode(), 0);
        const QList<Start> s = starts();
        QCOMPARE(s.size(), 2);
        QCOMPARE(s[0].program, QStringLiteral("DATA_2.zlk"));
        QCOMPARE(s[1].program, QStringLiteral("VEVEDA.exe"));
        QCOMPARE(s[1].fields.value(QStringLiteral("sees")), QStringLiteral("DATA_2.zlk"));
        // A whole prefix: its registry, which wineserver writes within 30 s of a change, and at
        // its end.
        for (const char *file : {"/system.reg", "/user.reg", "/userdef.reg", "/drive_c/windows/system32/kernel32.dll"})
            QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(m_freshPrefix + QLatin1String(file)), file, 60000);
    }

    void theLaunchWorksHoweverWineOrTheLauncherWasStarted_data()
    {
        QTest::addColumn<bool>("wrapper");       // WINE names a script that picks its own prefix
        QTest::addColumn<bool>("ignoringParent"); // the launcher's parent ignores SIGCHLD
        QTest::newRow("WINE names a wrapper of the player's own that picks the prefix") << true << false;
        QTest::newRow("the launcher's parent ignores SIGCHLD, which a program inherits") << false << true;
    }
    void theLaunchWorksHoweverWineOrTheLauncherWasStarted()
    {
        QFETCH(bool, wrapper);
        QFETCH(bool, ignoringParent);
        QProcessEnvironment env = m_env;
        if (wrapper) {
            const QString script = m_scratch->filePath(QStringLiteral("my-wine"));
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nexport WINEPREFIX='" + QFile::encodeName(m_prefix) + "'\nexec '" + m_wine + "' \"$@\"\n");
            file.close();
            QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
            env.insert(QStringLiteral("WINE"), script);
            env.remove(QStringLiteral("WINEPREFIX"));
        }
        QStringList parent;
        if (ignoringParent)
            parent = QStringList{QStringLiteral("perl"), QStringLiteral("-e"),
                                 QStringLiteral("$SIG{CHLD} = 'IGNORE'; exec { $ARGV[0] } @ARGV or die")};
        launch(env, parent);
        yesStartsBothThenEnds();
        QCOMPARE(wineProcesses(QStringLiteral("DATA_2.zlk"), m_prefix).size(), 1);
        QCOMPARE(wineProcesses(QStringLiteral("VEVEDA.exe"), m_prefix).size(), 1);
    }

    void withoutWineTheBoxSaysSoAndTheLauncherEnds()
    {
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("WINE"), m_scratch->filePath(QStringLiteral("no-wine/wine")));
        launch(env);
        QVERIFY(clickYes());
        endsWithTheErrorBox();
    }

    void aGameFolderWhosePathWineCannotPassOnIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("a double quote, which no Windows path holds") << QStringLiteral("Zelk \"MP\"");
        QTest::newRow("a tab, which Wine takes for an invalid name") << QStringLiteral("Zelk\tMP");
    }
    void aGameFolderWhosePathWineCannotPassOnIsRefusedAtOnce()
    {
        QFETCH(QString, folder);
        // Wine would show a box of its own for the start and keep it waiting its 30 s, the
        // minimizer perhaps already running.
        stage(m_scratch->filePath(folder));
        launch(m_env);
        QVERIFY(clickYes());
        QVERIFY2(!m_x->window(QStringLiteral("^Error$"), 10000).isEmpty(), "the launcher's box did not come at once");
        endsWithTheErrorBox();
        QVERIFY(wineProcesses(QStringLiteral("DATA_2.zlk"), m_prefix).isEmpty());
    }

    void aWineWithout32BitProgramsCannotPassSilently()
    {
        // Debian's 32-bit loader, hidden from the launcher and the Wine it starts only.
        const QString loader = QStringLiteral("/usr/lib/wine/wine");
        if (!QFileInfo(loader).isExecutable())
            QSKIP("no 32-bit Wine loader at /usr/lib/wine/wine to hide");
        if (::geteuid() != 0)
            QSKIP("needs root for a private mount namespace");
        const QStringList hidden{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"),
                                 QStringLiteral("-c"), QStringLiteral("mount --bind /dev/null \"$0\" && exec \"$1\""),
                                 loader};
        if (QProcess::execute(hidden.first(), hidden.mid(1) << QStringLiteral("/bin/true")) != 0)
            QSKIP("no private mount namespace here (unshare -m and a bind mount need CAP_SYS_ADMIN)");
        // The 32-bit stand-in on any kernel: its bits are the point, and none of it runs.
        stage(m_scratch->filePath(QStringLiteral("Zelk MP 32")), QStringLiteral(PESTANDIN_BINARY));
        launch(m_env, hidden);
        QVERIFY(clickYes());
        endsWithTheErrorBox();
        QVERIFY(wineProcesses(QStringLiteral("DATA_2.zlk"), m_prefix).isEmpty());
    }

    void aKernelThatRunsNo32BitProgramsIsSaidBeforeAnythingRuns()
    {
        // Where this kernel runs them, the launcher runs as on one that runs none: in a user
        // namespace whose binfmt_misc refuses every 32-bit program, as such a kernel does.
        QStringList wrapper;
        if (m_kernelRuns32Bit) {
            QProcess probe;
            probe.start(QStringLiteral(NO32BIT_SCRIPT), {QStringLiteral("true")});
            QVERIFY(probe.waitForFinished(20000));
            if (probe.exitCode() == 77)
                QSKIP(qPrintable(QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed()));
            QVERIFY2(probe.exitCode() == 0, probe.readAllStandardOutput() + probe.readAllStandardError());
            wrapper << QStringLiteral(NO32BIT_SCRIPT);
        }
        // The game's bits are the point: the 32-bit stand-in, Debian's Wine from PATH with its
        // 32-bit loader, behind a script that notes every call.
        stage(m_scratch->filePath(QStringLiteral("Zelk MP 32")), QStringLiteral(PESTANDIN_BINARY));
        const QString calls = m_scratch->filePath(QStringLiteral("wine-calls"));
        const QString wine = m_scratch->filePath(QStringLiteral("noting-wine"));
        QFile script(wine);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$*\" >>'" + QFile::encodeName(calls) + "'\nexec wine \"$@\"\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("WINE"), wine);
        launch(env, wrapper);
        QVERIFY(clickYes());
        endsWithTheErrorBox();
        // Said before Wine was run at all: a `wine start` there fails with "Exec format error"
        // from Debian's wrapper, or reports a start of a program that never runs.
        QFile noted(calls);
        QVERIFY2(!noted.exists(), noted.open(QIODevice::ReadOnly) ? noted.readAll().constData() : "Wine was run");
    }
};

QTEST_GUILESS_MAIN(TestWineRoad)
#include "tst_wineroad.moc"
