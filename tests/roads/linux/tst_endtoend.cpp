// The real launcher in a real X display, clicked from outside, starting stand-in programs
// that note when they were started.
#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "support/launcherundertest.h"
#include "support/xdriver.h"

#include <csignal>
#include <unistd.h>
#include <memory>
#include <optional>

namespace {
struct Start
{
    QString program;
    qint64 at = 0;
    qint64 pid = 0;
};

const QString familyNt = QStringLiteral("Win 2000/NT/XP");
const QString family9x = QStringLiteral("Win 95/98/Me");
// What "Yes" starts for each family, in this order.
const QStringList ntRoad{QStringLiteral("DATA_2.zlk"), QStringLiteral("VEVEDA.exe")};
const QStringList win9xRoad{QStringLiteral("DATA_1.zlk"), QStringLiteral("VEVEDA.exe")};

// Minimizer → game, and game → end of the launcher.
constexpr qint64 stepDelayMs = 2000;

bool running(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

// A session bus of the test's own, with nothing on it that the bus could start.
class SessionBus
{
public:
    // Listening at `listen` (a D-Bus address), with its files in `folder`.
    SessionBus(const QString &folder, const QString &listen)
    {
        QFile config(folder + QStringLiteral("/bus.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(QStringLiteral(
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>session</type><listen>%1</listen><auth>EXTERNAL</auth>"
                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                         "<allow own=\"*\"/></policy>"
                         "</busconfig>\n")
                         .arg(listen)
                         .toUtf8());
        config.close();
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                       QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000))
            address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~SessionBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }
    QString address; // empty where it did not start

private:
    QProcess m_daemon;
};
} // namespace

// The desktop's notification service, as far as the launcher uses it: what it was asked to show.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList shown; // "application: summary / body (urgency)"

public slots:
    uint Notify(const QString &application, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int)
    {
        shown << QStringLiteral("%1: %2 / %3 (%4)").arg(application, summary, body).arg(hints.value(QStringLiteral("urgency")).toInt());
        return uint(shown.size());
    }
};

class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    XDriver m_x;
    QProcessEnvironment m_env;
    std::optional<QTemporaryDir> m_scratch;
    QString m_game;
    std::unique_ptr<QProcess> m_launcher;
    std::unique_ptr<QProcess> m_windowManager;
    qint64 m_launcherEndedAt = 0;
    QProcess::ProcessChannelMode m_channels = QProcess::ForwardedChannels; // of the next launch()

    QStringList visibleWindows(const QString &pattern)
    {
        return m_x.search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
    }
    // Whether window `upper` is stacked above window `lower` (no window manager reparents them).
    bool above(const QString &upper, const QString &lower)
    {
        const QList<qulonglong> stack = m_x.stack();
        const qsizetype up = stack.indexOf(upper.toULongLong()), low = stack.indexOf(lower.toULongLong());
        return up >= 0 && low >= 0 && up < low;
    }
    // A runtime folder of the launcher's own, as a desktop session or a sandbox gives one, where
    // what the launcher leaves behind can be seen.
    QString privateRuntimeFolder(const QString &name)
    {
        const QString folder = m_scratch->filePath(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return folder;
    }
    static QStringList entriesOf(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // The launcher in the game folder with the terminal's signals at their defaults, as a
    // shell starts it, whatever this test inherited.
    static QStringList asAShellStartsIt(const QString &launcher)
    {
        return {QStringLiteral("--default-signal=HUP,INT,TERM,PIPE"), launcher};
    }
    // Runs a launcher that is expected to end by itself, and gives its exit status.
    // `wrapper` runs the program, e.g. in a namespace of its own.
    int runToEnd(const QString &program, QStringList wrapper = {}, const QStringList &args = {})
    {
        QProcess launcher;
        launcher.setProcessEnvironment(m_env);
        launcher.setProcessChannelMode(QProcess::ForwardedChannels);
        wrapper << program << args;
        launcher.start(wrapper.takeFirst(), wrapper);
        if (!launcher.waitForFinished(10000)) {
            launcher.kill();
            launcher.waitForFinished();
            return -1;
        }
        return launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1;
    }
    // The launch prompt's caption for `family`; any prompt when none is given.
    static QString promptPattern(const QString &family = QString())
    {
        return family.isEmpty() ? QStringLiteral("^Start Zelk MP with minimizer")
                                : QStringLiteral("^Start Zelk MP with minimizer\\? \\(%1 vers\\.\\)$").arg(family);
    }
    QString promptWindow(const QString &family = QString()) { return m_x.window(promptPattern(family)); }
    void pressYes(const QString &prompt) { m_x.click(prompt, 15 + 48, 15 + 9); }
    void pressNo(const QString &prompt) { m_x.click(prompt, 159 + 48, 15 + 9); }
    QList<Start> starts() const
    {
        QList<Start> result;
        QFile log(m_game + QStringLiteral("/standins.log"));
        if (!log.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 3)
                result << Start{QString::fromUtf8(f[0]), f[1].toLongLong(), f[2].toLongLong()};
        }
        return result;
    }
    void stage(const QString &folder)
    {
        m_game = m_scratch->path() + QLatin1Char('/') + folder;
        // A static stand-in where the launcher runs in a root with no Qt.
        const QString standin = qEnvironmentVariable("ORVALET_TEST_STANDIN", QStringLiteral(STANDIN_BINARY));
        const int staged = QProcess::execute(QStringLiteral(STAGE_SCRIPT),
                                             {QStringLiteral("--launcher"), launcherUnderTest(),
                                              QStringLiteral("--standin"), standin,
                                              QFileInfo(QStringLiteral(STANDIN_BINARY)).absolutePath(), m_game});
        QCOMPARE(staged, 0);
    }
    // The names of the programs started so far, in the order they started.
    QStringList programsStarted() const
    {
        QStringList names;
        for (const Start &start : starts())
            names << start.program;
        return names;
    }
    // The launcher has ended by itself with status 0 after starting these, in this order.
    void endedAfterStarting(const QStringList &programs)
    {
        waitForEnd();
        QCOMPARE(m_launcher->exitCode(), 0);
        QCOMPARE(programsStarted(), programs);
    }
    // Starts the launcher, by default the one in the game folder, as root would or as an
    // ordinary user.
    void launch(QString program = QString(), bool unprivileged = false)
    {
        launch(program, {}, unprivileged);
    }
    void launch(QString program, QStringList args, bool unprivileged = false)
    {
        if (program.isEmpty())
            program = m_game + QStringLiteral("/zelk-orvalet");
        if (unprivileged && geteuid() == 0) {
            args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups"), program} + args;
            program = QStringLiteral("setpriv");
        }
        m_launcher = std::make_unique<QProcess>();
        m_launcher->setProcessEnvironment(m_env);
        m_launcher->setProcessChannelMode(m_channels);
        connect(m_launcher.get(), &QProcess::finished, this,
                [this] { m_launcherEndedAt = QDateTime::currentMSecsSinceEpoch(); });
        m_launcher->start(program, args);
        QVERIFY(m_launcher->waitForStarted());
    }
    // A copy of the launcher in a folder of its own, away from the game folder.
    QString launcherElsewhere()
    {
        const QString elsewhere = m_scratch->filePath(QStringLiteral("elsewhere"));
        if (!QFile::exists(elsewhere + QStringLiteral("/zelk-orvalet"))) {
            QDir().mkpath(elsewhere);
            QFile::copy(m_game + QStringLiteral("/zelk-orvalet"), elsewhere + QStringLiteral("/zelk-orvalet"));
        }
        return elsewhere + QStringLiteral("/zelk-orvalet");
    }
    // Starts the launcher in the game folder with `hidden` covered by an empty folder.
    void launchWithout(const char *hidden)
    {
        QString cover = QStringLiteral("mount -t tmpfs none %1").arg(QLatin1String(hidden));
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer reads its options and the main stack's bounds from /proc, and without
        // those bounds a throw leaves the unwound frames poisoned, which false reports follow: the
        // empty /proc keeps those two files, from a /proc aside, and still no link to the program.
        if (qstrcmp(hidden, "/proc") == 0) {
            const QString aside = m_scratch->filePath(QStringLiteral("proc-aside"));
            cover = QStringLiteral("mkdir -p '%1' && mount -t proc proc '%1' && %2 && mkdir /proc/self"
                                   " && ln -s '%1/self/maps' '%1/self/environ' /proc/self/")
                        .arg(aside, cover);
        }
#endif
        launch(QStringLiteral("unshare"),
               {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), cover + QStringLiteral(" && exec \"$0\""),
                m_game + QStringLiteral("/zelk-orvalet")});
    }
    void waitForEnd()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_launcher->state() == QProcess::NotRunning, 15000);
    }
    // Stores `family`, starts the launcher and gives its prompt, which must show that family
    // where `exactCaption` is set.
    QString launchAtPrompt(const QString &family, bool exactCaption = false)
    {
        store(family.toLatin1() + "\r\n");
        launch();
        return promptWindow(exactCaption ? family : QString());
    }
    // The launcher has ended by itself with status 0 and started nothing.
    void endedWithoutStarting()
    {
        waitForEnd();
        QCOMPARE(m_launcher->exitCode(), 0);
        QVERIFY(starts().isEmpty());
    }
    void store(const QByteArray &settings)
    {
        QFile f(m_game + QStringLiteral("/winver.zlk"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(settings), settings.size());
    }
    // The display's monitors, as RandR lists them.
    QList<QRect> monitors() const
    {
        QList<QRect> found;
        static const QRegularExpression geometry(QStringLiteral(R"((\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+))"));
        for (const QString &line : m_x.outputOf(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")}).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = geometry.match(line);
            if (m.hasMatch())
                found << QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        }
        return found;
    }
    // openbox on the display, once it has taken over.
    void startOpenbox()
    {
        // A window manager that went before may have left its mark on the root window.
        m_x.outputOf(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        m_windowManager = std::make_unique<QProcess>();
        m_windowManager->setProcessEnvironment(m_env);
        m_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY2(m_windowManager->waitForStarted(), "openbox (package openbox)");
        QTRY_VERIFY_WITH_TIMEOUT(m_x.outputOf(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                     .contains(QStringLiteral("window id")),
                                 15000);
    }
    // The window with that title is centred on `monitor` and has the keyboard.
    void onWithTheKeyboard(const QString &window, const QRect &monitor)
    {
        QVERIFY(!window.isEmpty());
        QRect at;
        for (const QString &line : m_x.xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(QLatin1Char('\n'))) {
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
        // Within a window manager's title bar of the centre.
        const QPoint off = at.center() - monitor.center();
        QVERIFY2(monitor.contains(at) && qAbs(off.x()) <= 4 && qAbs(off.y()) <= 40,
                 qPrintable(QStringLiteral("at %1,%2 %3x%4 on the monitor at %5,%6")
                                .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height()).arg(monitor.x()).arg(monitor.y())));
        const QString name = m_x.xdotool({QStringLiteral("getwindowname"), window});
        QTRY_VERIFY2_WITH_TIMEOUT(m_x.xdotool({QStringLiteral("getwindowfocus")}) == window,
                                  qPrintable(QStringLiteral("\"%1\" has not got the keyboard").arg(name)), 5000);
    }
    // Keys to whatever has the keyboard, as a player presses them.
    void press(const QStringList &names)
    {
        for (const QString &name : names) {
            m_x.xdotool({QStringLiteral("key"), name});
            QTest::qWait(50);
        }
    }
    QByteArray settings() const
    {
        QFile f(m_game + QStringLiteral("/winver.zlk"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
        // The display is one of its own that tools/with-display.sh started for this run.
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "no DISPLAY: run under tools/with-display.sh");
    }
    // Each test starts from a fresh game folder with the launcher and the stand-ins, no settings,
    // and the launcher's environment is the test's own on the display.
    void init()
    {
        m_scratch.emplace();
        stage(QStringLiteral("Zelk MP; $(touch x) 'y'"));
        m_launcherEndedAt = 0;
        m_channels = QProcess::ForwardedChannels;
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_env.insert(QStringLiteral("STANDIN_LINGER_MS"), QStringLiteral("6000"));
    }
    void cleanup()
    {
        if (m_windowManager) {
            m_windowManager->terminate();
            if (!m_windowManager->waitForFinished(5000)) {
                m_windowManager->kill();
                m_windowManager->waitForFinished();
            }
            m_windowManager.reset();
        }
        if (m_launcher && m_launcher->state() != QProcess::NotRunning) {
            m_launcher->kill();
            m_launcher->waitForFinished();
            QFAIL("the launcher was still running");
        }
        for (const Start &s : starts())
            ::kill(pid_t(s.pid), SIGTERM);
        m_launcher.reset();
        // By its bytes: QTemporaryDir cannot remove a folder whose name Qt cannot decode.
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), m_scratch->path()});
        m_scratch.reset();
    }

    void yesStartsTheMinimizerThenTheGameThenEnds()
    {
        const QString prompt = launchAtPrompt(familyNt, true);
        QVERIFY(!prompt.isEmpty());

        const qint64 clickedAt = QDateTime::currentMSecsSinceEpoch();
        pressYes(prompt);
        waitForEnd();

        QCOMPARE(m_launcher->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_launcher->exitCode(), 0);
        const QList<Start> s = starts();
        QCOMPARE(s.size(), 2);
        QCOMPARE(s[0].program, QStringLiteral("DATA_2.zlk"));
        QCOMPARE(s[1].program, QStringLiteral("VEVEDA.exe"));
        // The game is never started early: its start comes two seconds after the minimizer's,
        // which comes after the click; so its stamp, taken after its own start-up, is at least
        // two seconds after the click whatever either stand-in's start-up took.
        QVERIFY2(s[0].at - clickedAt < 1500, qPrintable(QString::number(s[0].at - clickedAt)));
        QVERIFY2(s[1].at - clickedAt >= stepDelayMs, qPrintable(QString::number(s[1].at - clickedAt)));
        QVERIFY2(s[1].at - s[0].at >= 1500 && s[1].at - s[0].at < 3500, qPrintable(QString::number(s[1].at - s[0].at)));
        QVERIFY2(m_launcherEndedAt - s[1].at >= 1500 && m_launcherEndedAt - s[1].at < 3500,
                 qPrintable(QString::number(m_launcherEndedAt - s[1].at)));
        // Both programs outlive the launcher.
        QVERIFY(running(s[0].pid));
        QVERIFY(running(s[1].pid));
        QVERIFY(!QFile::exists(m_scratch->path() + QStringLiteral("/x")));
    }

    // Older window managers and tools read a window's title from WM_NAME alone: the prompt's is
    // there too, as Latin-1 text, beside the UTF-8 one.
    void thePromptsTitleIsInItsWmNameToo()
    {
        const QString prompt = launchAtPrompt(familyNt, true);
        QVERIFY(!prompt.isEmpty());
        QCOMPARE(m_x.property(prompt, QStringLiteral("WM_NAME")),
                 QStringLiteral("WM_NAME(STRING) = \"Start Zelk MP with minimizer? (Win 2000/NT/XP vers.)\""));
        pressNo(prompt);
        endedWithoutStarting();
    }

    void onceYesIsPressedTheLaunchRunsToItsEnd_data()
    {
        QTest::addColumn<bool>("yesByKeyboard");
        QTest::addColumn<QStringList>("keysAfter");
        const QString space = QStringLiteral("space");
        QTest::newRow("Space on Yes, then Space") << true << QStringList{space};
        QTest::newRow("Space on Yes, then Enter") << true << QStringList{QStringLiteral("Return")};
        QTest::newRow("Space on Yes, then Tab and Space") << true << QStringList{QStringLiteral("Tab"), space};
        QTest::newRow("Space on Yes, then Esc") << true << QStringList{QStringLiteral("Escape")};
        QTest::newRow("Yes clicked before the prompt had the keyboard, then Space") << false << QStringList{space};
    }
    void onceYesIsPressedTheLaunchRunsToItsEnd()
    {
        QFETCH(bool, yesByKeyboard);
        QFETCH(QStringList, keysAfter);
        const QString prompt = launchAtPrompt(familyNt);
        QVERIFY(!prompt.isEmpty());
        if (yesByKeyboard)
            m_x.keys(prompt, {QStringLiteral("space")}); // Yes has the focus
        else
            pressYes(prompt);
        QTRY_COMPARE(programsStarted(), QStringList{QStringLiteral("DATA_2.zlk")});
        m_x.keys(prompt, keysAfter);
        endedAfterStarting(ntRoad);
    }

    void aSignalBeforeYesEndsTheLauncherAndLeavesNothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("firstRun"); // the signal comes while the welcome message is up
        QTest::newRow("SIGHUP at the prompt (its terminal closed)") << int(SIGHUP) << false;
        QTest::newRow("SIGINT at the prompt (Ctrl+C)") << int(SIGINT) << false;
        QTest::newRow("SIGTERM at the prompt") << int(SIGTERM) << false;
        QTest::newRow("SIGTERM while the first run's welcome message is up") << int(SIGTERM) << true;
    }
    void aSignalBeforeYesEndsTheLauncherAndLeavesNothing()
    {
        QFETCH(int, signal);
        QFETCH(bool, firstRun);
        const QString runtime = privateRuntimeFolder(QStringLiteral("runtime"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        if (!firstRun)
            store("Win 2000/NT/XP\r\n");
        launch(QStringLiteral("env"), asAShellStartsIt(m_game + QStringLiteral("/zelk-orvalet")));
        const QString window = firstRun ? m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$")) : promptWindow(familyNt);
        QVERIFY(!window.isEmpty());
        QVERIFY(!entriesOf(runtime).isEmpty()); // its socket, for a second start to reach it

        QCOMPARE(::kill(pid_t(m_launcher->processId()), signal), 0);
        waitForEnd();
        // Ended by that signal, as a parent expects of a program a signal ended.
        QCOMPARE(m_launcher->exitStatus(), QProcess::CrashExit);
        QCOMPARE(m_launcher->exitCode(), signal);
        QVERIFY(starts().isEmpty());
        QCOMPARE(entriesOf(runtime), QStringList());
        QCOMPARE(settings(), firstRun ? QByteArray("<missing>") : QByteArray("Win 2000/NT/XP\r\n"));
    }

    void onceYesIsPressedNoSignalCutsTheLaunchShort_data()
    {
        QTest::addColumn<int>("signal"); // 0: the terminal it runs on is closed
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGPIPE") << int(SIGPIPE);
        QTest::newRow("the terminal it was started on closed") << 0;
    }
    void onceYesIsPressedNoSignalCutsTheLaunchShort()
    {
        QFETCH(int, signal);
        store("Win 2000/NT/XP\r\n");
        const QStringList command = asAShellStartsIt(m_game + QStringLiteral("/zelk-orvalet"));
        if (signal == 0)
            launch(QStringLiteral(ON_A_TERMINAL), QStringList{QStringLiteral("env")} + command);
        else
            launch(QStringLiteral("env"), command);
        const QString prompt = promptWindow(familyNt);
        QVERIFY(!prompt.isEmpty());
        pressYes(prompt);
        QTRY_COMPARE(programsStarted(), QStringList{QStringLiteral("DATA_2.zlk")});
        if (signal == 0)
            m_launcher->write("close\n");
        else
            QCOMPARE(::kill(pid_t(m_launcher->processId()), signal), 0);
        endedAfterStarting(ntRoad);
        QCOMPARE(m_launcher->exitStatus(), QProcess::NormalExit);
    }

    void theProgramsGetThePlayersEnvironmentBack_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<std::optional<QByteArray>>("seen"); // by the programs
        const QString glib = QStringLiteral("QT_NO_GLIB");
        QTest::newRow("a variable the launcher sets for itself stays unset")
            << glib << std::optional<QByteArray>() << std::optional<QByteArray>();
        QTest::newRow("a value the player set is kept")
            << glib << std::optional<QByteArray>("0") << std::optional<QByteArray>("0");
        QTest::newRow("a variable the player set empty stays set and empty")
            << glib << std::optional<QByteArray>("") << std::optional<QByteArray>("");
        QTest::newRow("a platform the launcher's toolkit lacks (sway's wayland): the launcher shows on X, the programs get it back")
            << QStringLiteral("QT_QPA_PLATFORM") << std::optional<QByteArray>("wayland") << std::optional<QByteArray>("wayland");
        QTest::newRow("the desktop's start-up notice, which the launcher's window took, is not passed on")
            << QStringLiteral("DESKTOP_STARTUP_ID") << std::optional<QByteArray>("orvalet-test_TIME12345")
            << std::optional<QByteArray>();
    }
    void theProgramsGetThePlayersEnvironmentBack()
    {
        QFETCH(QString, variable);
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(std::optional<QByteArray>, seen);
        if (value)
            m_env.insert(variable, QString::fromUtf8(*value));
        else
            m_env.remove(variable);
        m_env.insert(QStringLiteral("STANDIN_RECORD_ENV"), variable);
        const QString prompt = launchAtPrompt(familyNt);
        QVERIFY(!prompt.isEmpty());
        pressYes(prompt);
        endedAfterStarting(ntRoad);

        const QByteArray name = variable.toLatin1();
        const QByteArray line = seen ? name + '=' + *seen : name + " unset";
        QFile log(m_game + QStringLiteral("/standins.env"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), "DATA_2.zlk " + line + "\nVEVEDA.exe " + line + '\n');
    }

    // The first run of a launcher just started, by mouse: the welcome, 2000/NT/XP in the
    // selection, Confirm, the saved message; `prompt` is the prompt that follows.
    void chooseNtOnTheFirstRun(QString &prompt)
    {
        const QString welcome = m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$"));
        QVERIFY(!welcome.isEmpty());
        m_x.dismiss(welcome);

        const QString selection = m_x.window(QStringLiteral("^Please select your version of windows$"));
        QVERIFY(!selection.isEmpty());
        QVERIFY(!m_x.visible(QStringLiteral("^Start Zelk MP")));
        m_x.click(selection, 135 + 10, 6 + 6); // Windows 2000/NT/XP
        m_x.click(selection, 18 + 47, 30 + 8); // Confirm
        const QString saved = m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$"));
        QVERIFY(!saved.isEmpty());
        QCOMPARE(settings(), QByteArray("Win 2000/NT/XP\r\n"));
        m_x.dismiss(saved);

        prompt = promptWindow(familyNt);
        QVERIFY(!prompt.isEmpty());
    }

    void aFirstRunStoresTheChosenFamilyAndComesToThePrompt()
    {
        launch();
        QString prompt;
        chooseNtOnTheFirstRun(prompt);
        if (QTest::currentTestFailed())
            return;
        pressNo(prompt);
        endedWithoutStarting();
    }

    void theHelpDialogSwitchesTheMinimizer()
    {
        const QString prompt = launchAtPrompt(family9x, true);
        QVERIFY(!prompt.isEmpty());

        m_x.click(prompt, 303, 6); // ?
        const QString help = m_x.window(QStringLiteral("^About Zelk Orvalet$"));
        QVERIFY(!help.isEmpty());
        m_x.click(help, 6 + 231 + 8, 3 + 54 + 7); // Use 2000/NT/XP minimizer, on the open tab
        m_x.click(help, 285 + 42, 192 + 11);      // OK
        const QString saved = m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$"));
        QVERIFY(!saved.isEmpty());
        m_x.dismiss(saved);
        QCOMPARE(settings(), QByteArray("Win 2000/NT/XP\r\n"));
        QVERIFY(!promptWindow(familyNt).isEmpty());

        pressYes(prompt);
        endedAfterStarting(ntRoad);
    }

    void theWholeRoadWorksFromTheKeyboard_data()
    {
        QTest::addColumn<QStringList>("choosing");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("minimizer");
        const QString right = QStringLiteral("Right"), left = QStringLiteral("Left"), space = QStringLiteral("space");
        // The first option has the focus, and neither is selected.
        QTest::newRow("an arrow selects 2000/NT/XP") << QStringList{right} << familyNt << QStringLiteral("DATA_2.zlk");
        QTest::newRow("arrows there and back select 95/98/Me")
            << QStringList{right, left} << family9x << QStringLiteral("DATA_1.zlk");
        QTest::newRow("Space selects 95/98/Me") << QStringList{space} << family9x << QStringLiteral("DATA_1.zlk");
        QTest::newRow("an arrow, then Space on 2000/NT/XP") << QStringList{right, space} << familyNt << QStringLiteral("DATA_2.zlk");
    }
    void theWholeRoadWorksFromTheKeyboard()
    {
        QFETCH(QStringList, choosing);
        QFETCH(QString, family);
        QFETCH(QString, minimizer);
        launch();
        const QString welcome = m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$"));
        QVERIFY(!welcome.isEmpty());
        m_x.keys(welcome, {QStringLiteral("Return")});

        const QString selection = m_x.window(QStringLiteral("^Please select your version of windows$"));
        QVERIFY(!selection.isEmpty());
        // Then Tab goes on to Confirm and Space presses it.
        m_x.keys(selection, choosing + QStringList{QStringLiteral("Tab"), QStringLiteral("space")});
        if (family == family9x) {
            const QString warning = m_x.window(QStringLiteral("^Warning$"));
            QVERIFY(!warning.isEmpty());
            m_x.keys(warning, {QStringLiteral("Return")});
            QTRY_VERIFY(!m_x.visible(QStringLiteral("^Warning$")));
        }
        const QString saved = m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$"));
        QVERIFY(!saved.isEmpty());
        QCOMPARE(settings(), family.toLatin1() + "\r\n");
        m_x.keys(saved, {QStringLiteral("Return")});

        const QString prompt = promptWindow(family);
        QVERIFY(!prompt.isEmpty());
        m_x.keys(prompt, {QStringLiteral("F1")});
        const QString help = m_x.window(QStringLiteral("^About Zelk Orvalet$"));
        QVERIFY(!help.isEmpty());
        // Esc presses OK, which confirms even when nothing changed.
        m_x.keys(help, {QStringLiteral("Escape")});
        const QString confirmed = m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$"));
        QVERIFY(!confirmed.isEmpty());
        m_x.keys(confirmed, {QStringLiteral("Return")});
        QTRY_VERIFY(!m_x.visible(QStringLiteral("^About Zelk Orvalet$")));

        m_x.keys(prompt, {QStringLiteral("space")}); // Yes has the focus
        endedAfterStarting({minimizer, QStringLiteral("VEVEDA.exe")});
    }

    // Started with the pointer on one of two monitors, the primary on the right: every window
    // and box comes centred on that monitor, with the keyboard, the pointer never moving.
    void everyWindowComesOnTheStartMonitorWithTheKeyboard_data()
    {
        QTest::addColumn<bool>("openbox");
        QTest::addColumn<QPoint>("pointer");
        QTest::newRow("no window manager, started from the left monitor") << false << QPoint(100, 100);
        QTest::newRow("no window manager, started from the primary on the right") << false << QPoint(1124, 100);
        QTest::newRow("openbox, started from the left monitor") << true << QPoint(100, 100);
        QTest::newRow("openbox, started from the primary on the right") << true << QPoint(1124, 100);
    }
    void everyWindowComesOnTheStartMonitorWithTheKeyboard()
    {
        QFETCH(bool, openbox);
        QFETCH(QPoint, pointer);
        const QList<QRect> all = monitors();
        if (all.size() < 2)
            QSKIP("needs two monitors: the run under tools/with-display.sh --two-monitors");
        QRect home;
        for (const QRect &monitor : all)
            home = monitor.contains(pointer) ? monitor : home;
        QVERIFY(!home.isEmpty());
        if (openbox)
            startOpenbox();
        m_x.xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())});
        launch();

        onWithTheKeyboard(m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$")), home); // the welcome
        press({QStringLiteral("Return")});
        onWithTheKeyboard(m_x.window(QStringLiteral("^Please select your version of windows$")), home);
        press({QStringLiteral("Right"), QStringLiteral("Tab"), QStringLiteral("space")}); // 2000/NT/XP, Confirm
        onWithTheKeyboard(m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$")), home); // saved
        press({QStringLiteral("Return")});
        const QString prompt = promptWindow(familyNt);
        onWithTheKeyboard(prompt, home);
        press({QStringLiteral("F1")});
        onWithTheKeyboard(m_x.window(QStringLiteral("^About Zelk Orvalet$")), home);
        press({QStringLiteral("Escape")}); // OK
        onWithTheKeyboard(m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$")), home); // confirmed
        press({QStringLiteral("Return")});
        QTRY_VERIFY(!m_x.visible(QStringLiteral("^About Zelk Orvalet$")));
        onWithTheKeyboard(prompt, home);
        press({QStringLiteral("space")}); // Yes
        endedAfterStarting(ntRoad);
    }

    // The player clicks into another program while the prompt is new (no window manager, so
    // the keyboard goes where the X server is told), the pointer then passing over the prompt:
    // the keyboard stays there. (Without the pointer's events the launcher's requests carry an
    // older time than the player's click, and the X server ignores them.)
    void theKeyboardGivenToAnotherProgramStaysThere_data()
    {
        QTest::addColumn<bool>("openbox");
        QTest::newRow("no window manager") << false;
        QTest::newRow("openbox") << true;
    }
    void theKeyboardGivenToAnotherProgramStaysThere()
    {
        QFETCH(bool, openbox);
        if (openbox)
            startOpenbox();
        QProcess other;
        other.setProcessEnvironment(m_env);
        other.start(QStringLiteral("xlogo"), {});
        QVERIFY2(other.waitForStarted(), "xlogo (package x11-apps)");
        const QString logo = m_x.window(QStringLiteral("^xlogo$"));
        QVERIFY(!logo.isEmpty());
        const QString prompt = launchAtPrompt(familyNt);
        QVERIFY(!prompt.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_x.xdotool({QStringLiteral("getwindowfocus")}), prompt, 5000);
        QElapsedTimer since;
        since.start();
        m_x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), logo});
        const qint64 movedAfter = since.elapsed();
        for (int x : {20, 40, 60})
            m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), prompt, QString::number(x), QStringLiteral("20")});
        constexpr qint64 secondRequestMs = 300; // the launcher asks once more after this
        QTest::qWait(1000);
        const QString focus = m_x.xdotool({QStringLiteral("getwindowfocus")});
        if (movedAfter >= secondRequestMs)
            qWarning("the keyboard moved only %lld ms after the prompt had it: too late to show the fault", movedAfter);
        pressNo(prompt);
        waitForEnd();
        other.terminate();
        other.waitForFinished();
        QCOMPARE(focus, logo);
    }

    void tabAndSpaceOnThePromptPressNo()
    {
        const QString prompt = launchAtPrompt(familyNt);
        QVERIFY(!prompt.isEmpty());
        m_x.keys(prompt, {QStringLiteral("Tab"), QStringLiteral("space")});
        endedWithoutStarting();
    }

    void theGameFolderMayBeCalledAnything_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("quotes and a backtick command") << QStringLiteral("it's \"Zelk\" `touch x`");
        QTest::newRow("letters outside ASCII") << QStringLiteral("Spiele/Zelk \u00c4rger \u65e5\u672c");
    }
    void theGameFolderMayBeCalledAnything()
    {
        QFETCH(QString, folder);
        stage(folder);
        const QString prompt = launchAtPrompt(familyNt);
        QVERIFY(!prompt.isEmpty());
        pressYes(prompt);
        endedAfterStarting(ntRoad);
        QVERIFY(!QFile::exists(m_game + QStringLiteral("/x")) && !QFile::exists(QStringLiteral("x")));
    }

    void theGameFolderMayHoldItsNamesInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("change"); // made to the staged folder, from inside it
        QTest::addColumn<QStringList>("started");
        QTest::newRow("lower-cased, as Linux shows a CD")
            << "mv VEVEDA.exe veveda.exe && mv Orvalet/DATA_2.zlk Orvalet/data_2.zlk && mv Orvalet orvalet"
            << QStringList{"data_2.zlk", "veveda.exe"};
        QTest::newRow("upper-cased, as copied from Windows")
            << "mv VEVEDA.exe VEVEDA.EXE && mv Orvalet/DATA_2.zlk Orvalet/DATA_2.ZLK && mv Orvalet ORVALET"
            << QStringList{"DATA_2.ZLK", "VEVEDA.EXE"};
        QTest::newRow("beside copies in another case, the names as written")
            << "cp VEVEDA.exe veveda.exe && mkdir orvalet && cp Orvalet/DATA_2.zlk orvalet/data_2.zlk" << ntRoad;
        QTest::newRow("the minimizer in a second folder that differs only in case")
            << "mkdir ORVALET && mv Orvalet/DATA_2.zlk ORVALET/" << ntRoad;
    }
    void theGameFolderMayHoldItsNamesInAnyLetterCase()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, started);
        QProcess shell;
        shell.setWorkingDirectory(m_game);
        shell.start(QStringLiteral("sh"), {QStringLiteral("-ec"), change});
        QVERIFY(shell.waitForFinished() && shell.exitCode() == 0);
        const QString prompt = launchAtPrompt(familyNt);
        QVERIFY(!prompt.isEmpty());
        pressYes(prompt);
        endedAfterStarting(started);
    }

    void theGameFolderMayBeNamedOnTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("before"); // arguments before the folder
        QTest::newRow("the folder alone") << QStringList{};
        QTest::newRow("after a toolkit option and its value") << QStringList{"-platform", "xcb"};
        QTest::newRow("after --") << QStringList{"--"};
    }
    void theGameFolderMayBeNamedOnTheCommandLine()
    {
        QFETCH(QStringList, before);
        store("Win 2000/NT/XP\r\n");
        const QString launcher = launcherElsewhere();
        launch(launcher, before << m_game);
        const QString prompt = promptWindow(familyNt);
        QVERIFY(!prompt.isEmpty());
        pressYes(prompt);
        endedAfterStarting(ntRoad);
        // The launcher's own folder is none of its business.
        QCOMPARE(QDir(QFileInfo(launcher).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("zelk-orvalet")});
    }

    void theCommandLineIsAnsweredWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("usage");   // on standard output, else on standard error
        QTest::addColumn<QString>("begins");
        QTest::addColumn<int>("lines");    // on standard error; 0 for what goes to standard output
        const QString usage = QStringLiteral("Usage: zelk-orvalet [GAME_FOLDER]\n");
        QTest::newRow("--help: the usage") << QStringList{"--help"} << 0 << true << usage << 0;
        QTest::newRow("-h after a toolkit option and its value, with a folder") << QStringList{"-platform", "xcb", "-h", "."}
                                                                             << 0 << true << usage << 0;
        QTest::newRow("--version: the name and version, one line")
            << QStringList{"--version"} << 0 << true << QStringLiteral("Zelk Orvalet 0.2.0\n") << 0;
        QTest::newRow("a path to nothing") << QStringList{"no such folder"} << 2 << false
                                           << QStringLiteral("zelk-orvalet: no game folder at no such folder: ") << 1;
        QTest::newRow("a file in the folder's place") << QStringList{"VEVEDA.exe"} << 2 << false
                                                      << QStringLiteral("zelk-orvalet: VEVEDA.exe is no folder") << 1;
        QTest::newRow("two folders") << QStringList{".", "Orvalet"} << 2 << false
                                     << QStringLiteral("zelk-orvalet: one game folder only") << 1;
        QTest::newRow("a folder without the game, before anything is written there")
            << QStringList{"Orvalet"} << 2 << false
            << QStringLiteral("zelk-orvalet: Orvalet is no game folder: it holds no VEVEDA.exe") << 1;
        QTest::newRow("an unknown option, with the usage line") << QStringList{"-x", "."} << 2 << false
            << QStringLiteral("zelk-orvalet: unknown option -x (see zelk-orvalet --help)\n") + usage << 2;
        QTest::newRow("-help, which is no option of the launcher's") << QStringList{"-help"} << 2 << false
            << QStringLiteral("zelk-orvalet: unknown option -help (see zelk-orvalet --help)\n") + usage << 2;
    }
    void theCommandLineIsAnsweredWithoutADisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(bool, usage);
        QFETCH(QString, begins);
        QFETCH(int, lines);
        store("Win 2000/NT/XP\r\n");
        m_env.remove(QStringLiteral("DISPLAY"));
        QProcess launcher;
        launcher.setProcessEnvironment(m_env);
        launcher.setWorkingDirectory(m_game); // the paths above count from the game folder
        launcher.start(m_game + QStringLiteral("/zelk-orvalet"), args);
        QVERIFY(launcher.waitForFinished(10000));
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), status);
        const QString out = QString::fromLocal8Bit(launcher.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(launcher.readAllStandardError());
        const QString said = usage ? out : err;
        QVERIFY2(said.startsWith(begins) && (usage || said.count(QLatin1Char('\n')) == lines), qPrintable(said));
        QVERIFY2((usage ? err : out).isEmpty(), qPrintable(usage ? err : out));
        QVERIFY(starts().isEmpty());
        QCOMPARE(settings(), QByteArray("Win 2000/NT/XP\r\n"));
        QVERIFY(!QFile::exists(m_game + QStringLiteral("/Orvalet/winver.zlk")));
    }

    void aFolderNamedLikeAToolkitOptionIsNoOptionAfterDoubleDash()
    {
        // -testability is the toolkit's option that says it was taken: it loads a library the
        // system lacks, and says so on standard error.
        stage(QStringLiteral("-testability"));
        store("Win 2000/NT/XP\r\n");
        const QString launcher = launcherElsewhere();
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_scratch->path()));
        m_channels = QProcess::ForwardedOutputChannel;
        launch(launcher, {QStringLiteral("--"), QStringLiteral("-testability")});
        QVERIFY(QDir::setCurrent(before));
        const QString prompt = promptWindow(familyNt);
        QVERIFY(!prompt.isEmpty());
        pressYes(prompt);
        endedAfterStarting(ntRoad);
        const QByteArray said = m_launcher->readAllStandardError();
        QVERIFY2(!said.contains("testability"), said.constData());
    }

    void aFolderNameQtCannotDecodeStillWorks_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("a name in Latin-1 bytes") << QByteArray("m_L\xe9x");
        QTest::newRow("the same name in UTF-8") << QByteArray("m_L\xc3\xa9x");
    }
    void aFolderNameQtCannotDecodeStillWorks()
    {
        QFETCH(QByteArray, name);
        // The folder is renamed and reached through a link by bytes alone, so that no decoding
        // in this test stands between it and the launcher; the launcher finds its real name.
        const QByteArray scratch = QFile::encodeName(m_scratch->path());
        QVERIFY(::rename(QFile::encodeName(m_game).constData(), (scratch + '/' + name).constData()) == 0);
        QVERIFY(::symlink(name.constData(), (scratch + "/alias").constData()) == 0);
        m_game = m_scratch->path() + QStringLiteral("/alias");
        const bool rootSettingsBefore = QFile::exists(QStringLiteral("/winver.zlk"));

        // The whole first run: the choice is saved there, and "Yes" starts both programs.
        launch();
        QString prompt;
        chooseNtOnTheFirstRun(prompt);
        if (QTest::currentTestFailed())
            return;
        pressYes(prompt);
        endedAfterStarting(ntRoad);
        QCOMPARE(QFile::exists(QStringLiteral("/winver.zlk")), rootSettingsBefore);
        // Nothing but the stored choice was added beside the programs.
        QDir game(m_game);
        QCOMPARE(game.entryList({QStringLiteral("winver*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList{QStringLiteral("winver.zlk")});
    }

    void withoutItsOwnFolderTheLauncherTouchesNothing()
    {
        // The kernel's link to the running program is hidden by an empty /proc in a mount
        // namespace of the launcher's own, which takes root.
        if (geteuid() != 0 || QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
            QSKIP("hiding /proc needs root and unshare(1)");
        store("Win 2000/NT/XP\r\n");
        launchWithout("/proc");
        const QString report = m_x.window(QStringLiteral("^Zelk Orvalet$"));
        QVERIFY(!report.isEmpty());
        QVERIFY(!m_x.visible(QStringLiteral("^Start Zelk MP")));
        m_x.dismiss(report);
        waitForEnd();
        QCOMPARE(m_launcher->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_launcher->exitCode(), 1);
        QVERIFY(starts().isEmpty());
        QCOMPARE(settings(), QByteArray("Win 2000/NT/XP\r\n"));
    }

    void startedThroughALinkItWorksInTheGameFolder()
    {
        store("Win 95/98/Me\r\n");
        const QString desktop = m_scratch->path() + QStringLiteral("/Desktop");
        QVERIFY(QDir().mkpath(desktop));
        QVERIFY(QFile::link(m_game + QStringLiteral("/zelk-orvalet"), desktop + QStringLiteral("/Zelk MP")));
        launch(desktop + QStringLiteral("/Zelk MP"));
        const QString prompt = promptWindow(family9x);
        QVERIFY(!prompt.isEmpty());
        pressYes(prompt);
        endedAfterStarting(win9xRoad);
    }

    void aProgramThatCannotRunEndsTheLauncherAfterTheMessage_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("started");
        const QByteArray nt("Win 2000/NT/XP\r\n");
        const QStringList none;
        QTest::newRow("the 95/98/Me minimizer is missing") << "Orvalet/DATA_1.zlk" << "missing" << QByteArray("Win 95/98/Me\r\n") << none;
        QTest::newRow("the 95/98/Me minimizer may not be run") << "Orvalet/DATA_1.zlk" << "no run bit" << QByteArray("Win 95/98/Me\r\n") << none;
        QTest::newRow("the 2000/NT/XP minimizer is no program") << "Orvalet/DATA_2.zlk" << "not a program" << nt << none;
        QTest::newRow("a folder stands for the 2000/NT/XP minimizer") << "Orvalet/DATA_2.zlk" << "folder" << nt << none;
        // Checked with the minimizer, before either starts: no minimizer is left running alone.
        QTest::newRow("the game is missing: nothing starts") << "VEVEDA.exe" << "missing" << nt << none;
        QTest::newRow("the game may not be run: nothing starts") << "VEVEDA.exe" << "no run bit" << nt << none;
        QTest::newRow("the game is no program: nothing starts") << "VEVEDA.exe" << "not a program" << nt << none;
        QTest::newRow("a folder stands for the game: nothing starts") << "VEVEDA.exe" << "folder" << nt << none;
    }
    void aProgramThatCannotRunEndsTheLauncherAfterTheMessage()
    {
        QFETCH(QString, program);
        QFETCH(QString, fault);
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, started);
        store(settings);
        const QString path = m_game + QLatin1Char('/') + program;
        QVERIFY(QFile::remove(path));
        if (fault == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (fault != QLatin1String("missing")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(fault == QLatin1String("no run bit") ? QByteArray("\x7f" "ELF") : QByteArray("touch ran\n"));
            f.close();
            QVERIFY(f.setPermissions(fault == QLatin1String("no run bit")
                                         ? QFile::ReadOwner | QFile::WriteOwner
                                         : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        launch();
        const QString prompt = promptWindow();
        QVERIFY(!prompt.isEmpty());
        pressYes(prompt);

        const QString error = m_x.window(QStringLiteral("^Error$"));
        QVERIFY(!error.isEmpty());
        QVERIFY(m_launcher->state() == QProcess::Running);
        m_x.dismiss(error);
        waitForEnd();
        QCOMPARE(m_launcher->exitCode(), 1);
        QCOMPARE(programsStarted(), started);
        QVERIFY(!QFile::exists(m_game + QStringLiteral("/ran")));
    }

    void aHugeSettingsFileStillLeavesTheWayOn_data()
    {
        QTest::addColumn<int>("megabytes");
        QTest::newRow("16 MB on one line") << 16;
        QTest::newRow("100 MB on one line") << 100;
    }
    void aHugeSettingsFileStillLeavesTheWayOn()
    {
        QFETCH(int, megabytes);
        store(QByteArray(megabytes * 1024 * 1024, 'W'));
        launch();
        // The caption shows the start of the text, cut short.
        const QString prompt = m_x.window(QStringLiteral("^Start Zelk MP with minimizer\\? \\(W{99}\u2026 vers\\.\\)$"));
        QVERIFY(!prompt.isEmpty());
        pressYes(prompt); // no family to go by, so the player is asked for one
        const QString welcome = m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$"));
        QVERIFY(!welcome.isEmpty());
        m_x.dismiss(welcome);
        const QString selection = m_x.window(QStringLiteral("^Please select your version of windows$"));
        QVERIFY(!selection.isEmpty());
        m_x.click(selection, 159 + 47, 30 + 8); // Quit
        endedWithoutStarting();
    }

    void aSecondStartInTheSameFolderLeavesOneLauncher_data()
    {
        QTest::addColumn<bool>("bindMount"); // the second start reaches the folder through a bind mount
        QTest::addColumn<bool>("named");     // the second is a launcher elsewhere, the folder named
        QTest::newRow("started again by the same path") << false << false;
        QTest::newRow("started again through a bind mount of the folder") << true << false;
        QTest::newRow("started again from elsewhere, the folder named") << false << true;
    }
    void aSecondStartInTheSameFolderLeavesOneLauncher()
    {
        QFETCH(bool, bindMount);
        QFETCH(bool, named);
        QString secondFolder = m_game;
        QStringList wrapper;
        if (bindMount) {
            if (::geteuid() != 0)
                QSKIP("needs root for a private mount namespace");
            secondFolder = m_scratch->filePath(QStringLiteral("another spelling"));
            QVERIFY(QDir().mkpath(secondFolder));
            wrapper = QStringList{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                  QStringLiteral("mount --bind \"$0\" \"$1\" && exec \"$2\""), m_game, secondFolder};
            if (QProcess::execute(wrapper.first(), wrapper.mid(1) << QStringLiteral("/bin/true")) != 0)
                QSKIP("no private mount namespace here (unshare -m and a bind mount need CAP_SYS_ADMIN)");
        }
        const QString prompt = launchAtPrompt(familyNt, true);
        QVERIFY(!prompt.isEmpty());

        if (named)
            QCOMPARE(runToEnd(launcherElsewhere(), {}, {m_game}), 0);
        else
            QCOMPARE(runToEnd(secondFolder + QStringLiteral("/zelk-orvalet"), wrapper), 0);
        QCOMPARE(visibleWindows(promptPattern(familyNt)).size(), 1);
        pressYes(prompt);
        endedAfterStarting(ntRoad);

        // Once the launcher has gone, its programs still running, the folder is free again.
        launch();
        const QString again = promptWindow(familyNt);
        QVERIFY(!again.isEmpty());
        pressNo(again);
        waitForEnd();
        QCOMPARE(m_launcher->exitCode(), 0);
    }

    // The first holds the folder and its socket in a runtime folder the second does not see.
    void aSecondStartThatCannotReachTheFirstSaysItRuns_data()
    {
        QTest::addColumn<bool>("mountNamespace");
        QTest::newRow("a second start with a runtime folder of its own") << false;
        QTest::newRow("a second start in a mount namespace of its own, the game folder bound in") << true;
    }
    void aSecondStartThatCannotReachTheFirstSaysItRuns()
    {
        QFETCH(bool, mountNamespace);
        QString secondFolder = m_game;
        QStringList wrapper;
        if (mountNamespace) {
            if (::geteuid() != 0)
                QSKIP("needs root for a private mount namespace");
            secondFolder = m_scratch->filePath(QStringLiteral("bound in"));
            QVERIFY(QDir().mkpath(secondFolder));
            wrapper = QStringList{QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                  QStringLiteral("mount --bind \"$0\" \"$1\" && exec \"$2\""), m_game, secondFolder};
            if (QProcess::execute(QStringLiteral("unshare"), QStringList(wrapper) << QStringLiteral("/bin/true")) != 0)
                QSKIP("no private mount namespace here (unshare -m and a bind mount need CAP_SYS_ADMIN)");
        }
        const QString prompt = launchAtPrompt(familyNt, true);
        QVERIFY(!prompt.isEmpty());

        const QString sandbox = privateRuntimeFolder(QStringLiteral("sandbox"));
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox);
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        wrapper << secondFolder + QStringLiteral("/zelk-orvalet");
        if (mountNamespace)
            second.start(QStringLiteral("unshare"), wrapper);
        else
            second.start(wrapper.takeLast(), {});
        const QString box = m_x.window(QStringLiteral("^Zelk Orvalet$"));
        QVERIFY(!box.isEmpty());
        QCOMPARE(visibleWindows(promptPattern()).size(), 1);
        m_x.dismiss(box);
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(entriesOf(sandbox), QStringList());

        pressYes(prompt);
        endedAfterStarting(ntRoad);
    }

    // The second's lock attempt held back (strace's fault injection) while the first ends: it
    // found the folder held, and the first is gone by the time it asks.
    void aSecondStartAsTheFirstEndsShowsItsOwnPrompt()
    {
        const QString prompt = launchAtPrompt(familyNt, true);
        QVERIFY(!prompt.isEmpty());
        const QString log = m_scratch->filePath(QStringLiteral("strace.log"));
        QProcess second;
        second.setProcessEnvironment(m_env);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log,
                                                QStringLiteral("-e"), QStringLiteral("trace=flock"),
                                                QStringLiteral("-e"), QStringLiteral("inject=flock:delay_exit=3000000:when=1"),
                                                m_game + QStringLiteral("/zelk-orvalet")});
        QVERIFY2(second.waitForStarted(), "strace (package strace)");
        const auto traced = [&log] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(traced().contains("flock("), "the second start never tried the lock", 15000);
        QVERIFY2(traced().contains("EAGAIN"), traced().constData()); // it found the folder held

        pressNo(prompt);
        waitForEnd();
        const QString own = promptWindow(familyNt);
        QVERIFY2(!own.isEmpty(), "the second start showed no prompt");
        pressNo(own);
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(starts().isEmpty());
    }

    void launchersInTwoFoldersRunSideBySide()
    {
        store("Win 2000/NT/XP\r\n");
        const QString first = m_game;
        launch();
        const QString prompt = promptWindow(familyNt);
        QVERIFY(!prompt.isEmpty());

        stage(QStringLiteral("Another Zelk MP"));
        store("Win 95/98/Me\r\n");
        QProcess other;
        other.setProcessEnvironment(m_env);
        other.start(m_game + QStringLiteral("/zelk-orvalet"), {});
        const QString otherPrompt = promptWindow(family9x);
        QVERIFY(!otherPrompt.isEmpty());
        QVERIFY(m_x.visible(promptPattern(familyNt)));
        QTRY_VERIFY(above(otherPrompt, prompt));

        // The first folder's launcher started again brings that folder's prompt to the front.
        m_game = first;
        QCOMPARE(runToEnd(m_game + QStringLiteral("/zelk-orvalet")), 0);
        QTRY_VERIFY(above(prompt, otherPrompt));

        // The two prompts lie on top of each other: the upper one first.
        pressNo(prompt);
        waitForEnd();
        QCOMPARE(m_launcher->exitCode(), 0);
        pressNo(otherPrompt);
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);
    }

    void withoutADisplayItSaysSoInOneLine_data()
    {
        QTest::addColumn<QString>("display"); // empty: DISPLAY unset
        QTest::addColumn<QString>("session"); // XDG_SESSION_TYPE; empty: unset
        QTest::addColumn<QString>("hidden");  // a library hidden from the launcher
        QTest::addColumn<QString>("line");    // how it begins
        QTest::addColumn<QString>("names");   // what else it says
        QTest::newRow("no display named")
            << QString() << QString() << QString()
            << QStringLiteral("zelk-orvalet: no display to show the launcher on (DISPLAY is not set); start it from the desktop")
            << QString();
        QTest::newRow("a display that cannot be opened")
            << QStringLiteral("not-a-display") << QString() << QString()
            << QStringLiteral("zelk-orvalet: no display could be opened (DISPLAY=not-a-display): ") << QString();
        QTest::newRow("a Wayland session's display that cannot be opened: the display is blamed, not the plugin tried first")
            << QStringLiteral("not-a-display") << QStringLiteral("wayland") << QString()
            << QStringLiteral("zelk-orvalet: no display could be opened (DISPLAY=not-a-display): ")
            << QStringLiteral("could not connect to display");
        QTest::newRow("a display plugin that misses a library: the library is named")
            << QString::fromLocal8Bit(qgetenv("DISPLAY")) << QString() << QStringLiteral("libQt6XcbQpa.so.6")
            << QStringLiteral("zelk-orvalet: the toolkit could not start: ") << QStringLiteral("libQt6XcbQpa.so.6");
        QTest::newRow("the same in a Wayland session, whose plugin the toolkit tries first")
            << QString::fromLocal8Bit(qgetenv("DISPLAY")) << QStringLiteral("wayland") << QStringLiteral("libQt6XcbQpa.so.6")
            << QStringLiteral("zelk-orvalet: the toolkit could not start: ") << QStringLiteral("libQt6XcbQpa.so.6");
    }
    void withoutADisplayItSaysSoInOneLine()
    {
        QFETCH(QString, display);
        QFETCH(QString, session);
        QFETCH(QString, hidden);
        QFETCH(QString, line);
        QFETCH(QString, names);
        if (session.isEmpty())
            m_env.remove(QStringLiteral("XDG_SESSION_TYPE"));
        else
            m_env.insert(QStringLiteral("XDG_SESSION_TYPE"), session);
        QStringList command{m_game + QStringLiteral("/zelk-orvalet")};
        if (!hidden.isEmpty()) {
            QProcess ldd;
            ldd.start(QStringLiteral("ldd"), command);
            ldd.waitForFinished();
            const QString needs = QString::fromLocal8Bit(ldd.readAllStandardOutput());
            if (!needs.contains(QLatin1String("libQt6Gui")))
                QSKIP("a launcher with the toolkit built in loads no plugin");
            const QString library = QStringLiteral("/usr/lib/x86_64-linux-gnu/") + hidden;
            if (::geteuid() != 0 || !QFile::exists(library))
                QSKIP("needs root and the system's Qt, to hide a library in a private mount namespace");
            command = QStringList{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                  QStringLiteral("mount --bind /dev/null \"$0\" && exec \"$1\""), library, command.first()};
        }
        store("Win 2000/NT/XP\r\n");
        if (display.isEmpty())
            m_env.remove(QStringLiteral("DISPLAY"));
        else
            m_env.insert(QStringLiteral("DISPLAY"), display);
        QProcess launcher;
        launcher.setProcessEnvironment(m_env);
        launcher.start(command.takeFirst(), command);
        QVERIFY(launcher.waitForFinished(10000));
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 1);
        // One line, which may end with the toolkit's own reason.
        const QString said = QString::fromLocal8Bit(launcher.readAllStandardError());
        QVERIFY2(said.startsWith(line) && said.count(QLatin1Char('\n')) == 1 && said.endsWith(QLatin1Char('\n')),
                 qPrintable(said));
        QVERIFY2(said.contains(names), qPrintable(said));
        QVERIFY(starts().isEmpty());
    }

    // A Wayland desktop without XWayland: DISPLAY unset, WAYLAND_DISPLAY set. The launcher says
    // why in its line and, where a notification service is on the session bus, on the desktop.
    void inAWaylandSessionWithoutXItSaysSoOnTheDesktopToo_data()
    {
        QTest::addColumn<QString>("session"); // XDG_SESSION_TYPE; empty: unset
        QTest::addColumn<QString>("bus"); // "service", "bus" (with no service on it), "none"; "runtime": a
                                          // service, the bus at its usual place and not named
        QTest::addColumn<bool>("shown");
        QTest::newRow("a Wayland session with a notification service: the line and the notice")
            << QStringLiteral("wayland") << QStringLiteral("service") << true;
        QTest::newRow("a Wayland desktop that names no session type: the same")
            << QString() << QStringLiteral("service") << true;
        QTest::newRow("a bus at its usual place in the runtime folder, not named: the notice")
            << QStringLiteral("wayland") << QStringLiteral("runtime") << true;
        QTest::newRow("a session bus without a notification service: the line alone, at once")
            << QStringLiteral("wayland") << QStringLiteral("bus") << false;
        QTest::newRow("no session bus: the line alone")
            << QStringLiteral("wayland") << QStringLiteral("none") << false;
    }
    void inAWaylandSessionWithoutXItSaysSoOnTheDesktopToo()
    {
        QFETCH(QString, session);
        QFETCH(QString, bus);
        QFETCH(bool, shown);
        const QString runtime = m_scratch->filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        std::optional<SessionBus> sessionBus;
        NotificationService service;
        const QString connection = QStringLiteral("notifications");
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (bus != QLatin1String("none")) {
            const bool usual = bus == QLatin1String("runtime");
            sessionBus.emplace(runtime, usual ? QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus")
                                              : QStringLiteral("unix:dir=") + runtime);
            QVERIFY2(!sessionBus->address.isEmpty(), "no session bus (package dbus)");
            if (!usual)
                m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus->address);
        }
        if (bus == QLatin1String("service") || bus == QLatin1String("runtime")) {
            QDBusConnection on = QDBusConnection::connectToBus(sessionBus->address, connection);
            QVERIFY(on.isConnected());
            QVERIFY(on.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots));
            QVERIFY(on.registerService(QStringLiteral("org.freedesktop.Notifications")));
        }
        if (session.isEmpty())
            m_env.remove(QStringLiteral("XDG_SESSION_TYPE"));
        else
            m_env.insert(QStringLiteral("XDG_SESSION_TYPE"), session);
        m_env.remove(QStringLiteral("DISPLAY"));
        m_env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
        store("Win 2000/NT/XP\r\n");
        QProcess launcher;
        launcher.setProcessEnvironment(m_env);
        QElapsedTimer took;
        took.start();
        launcher.start(m_game + QStringLiteral("/zelk-orvalet"), {});
        QVERIFY(launcher.waitForStarted());
        // Turning the event loop, which brings the service its calls.
        QTRY_VERIFY_WITH_TIMEOUT(launcher.state() == QProcess::NotRunning, 15000);
        const qint64 tookMs = took.elapsed();
        QDBusConnection::disconnectFromBus(connection);
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(launcher.readAllStandardError()),
                 QStringLiteral("zelk-orvalet: no display could be opened (DISPLAY=): the launcher needs X11, which Wayland "
                                "desktops give through XWayland, and this session has none\n"));
        QCOMPARE(service.shown, shown ? QStringList{QStringLiteral(
                                            "Zelk Orvalet: Zelk Orvalet cannot start / The launcher needs X11, which Wayland "
                                            "desktops give through XWayland, and this session has none. (2)")}
                                      : QStringList());
        // A bus that answers at once is not waited on.
        if (bus == QLatin1String("bus"))
            QVERIFY2(tookMs < 2500, qPrintable(QStringLiteral("%1 ms").arg(tookMs)));
        QVERIFY(starts().isEmpty());
    }

    // The common Wayland desktop, with XWayland: the toolkit tries its Wayland plugin first, which
    // the launcher's toolkit may lack, then shows on X. Nothing but the launcher's own lines.
    void inAWaylandSessionWithXWaylandTheTerminalGetsNoLineOfTheToolkits()
    {
        const QString runtime = m_scratch->filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        m_env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0")); // no compositor there
        store("Win 2000/NT/XP\r\n");
        QProcess launcher;
        launcher.setProcessEnvironment(m_env);
        launcher.start(m_game + QStringLiteral("/zelk-orvalet"), {});
        QVERIFY(launcher.waitForStarted());
        const QString prompt = promptWindow(familyNt);
        QVERIFY(!prompt.isEmpty());
        pressNo(prompt);
        QVERIFY(launcher.waitForFinished(15000));
        QCOMPARE(launcher.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(launcher.readAllStandardError()), QString());
    }

    // The font files of the system that process `pid` has open, by their real paths.
    static QStringList systemFontsOpenIn(qint64 pid)
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        QStringList files;
        if (!maps.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no maps>")};
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const int at = line.indexOf(" /usr/share/fonts/");
            if (at >= 0 && !files.contains(QString::fromUtf8(line.mid(at + 1))))
                files << QString::fromUtf8(line.mid(at + 1));
        }
        return files;
    }

    void aFirstRunInALocaleOfAnotherCharacterSetComesUp()
    {
        // No settings yet, so the first read fails and the system's reason is translated: in a
        // Latin-1 locale that loads a character conversion through the loader, while another
        // thread of the release (the accessibility bridge) loads libdbus, whose libgpg-error
        // translates in its constructor; the preloaded shim holds that constructor a while.
        const QString locales = m_scratch->filePath(QStringLiteral("locales"));
        QVERIFY(QDir().mkpath(locales));
        QProcess::execute(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                                        QStringLiteral("ISO-8859-1"), locales + QStringLiteral("/de_DE.ISO-8859-1")});
        QVERIFY2(QFile::exists(locales + QStringLiteral("/de_DE.ISO-8859-1/LC_CTYPE")),
                 "localedef could not make a Latin-1 locale (package locales)");
        m_env.insert(QStringLiteral("LOCPATH"), locales);
        m_env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.ISO-8859-1"));
        m_env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SLOW_TEXTDOMAIN));
        launch();
        const QString welcome = m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$"));
        QVERIFY2(!welcome.isEmpty(), "no welcome: the launcher hangs before its first window");
        m_x.dismiss(welcome);
        const QString selection = m_x.window(QStringLiteral("^Please select your version of windows$"));
        QVERIFY(!selection.isEmpty());
        m_x.click(selection, 159 + 47, 30 + 8); // Quit
        waitForEnd();
        QCOMPARE(m_launcher->exitCode(), 0);
    }

    void aReadOnlyGameFolderOnTheFirstRunLeavesAWayOut_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("locale");
        // The box's reason line is the system's, in the player's language: a face of the
        // system is taken for what the launcher's own faces lack, and for nothing else.
        QTest::newRow("in English, with the launcher's own faces alone") << QString() << "C.UTF-8";
        QTest::newRow("a folder named in Japanese, in Japanese, with a Japanese face of the system")
            << QStringLiteral("\u30b2\u30fc\u30e0/\u30bc\u30eb\u30afMP") << "ja_JP.UTF-8";
    }
    void aReadOnlyGameFolderOnTheFirstRunLeavesAWayOut()
    {
        QFETCH(QString, folder);
        QFETCH(QString, locale);
        if (!folder.isEmpty())
            stage(folder);
        QStringList japaneseFaces;
        if (locale.startsWith(QLatin1String("ja"))) {
            const QString locales = m_scratch->filePath(QStringLiteral("locales"));
            QVERIFY(QDir().mkpath(locales));
            QProcess::execute(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("ja_JP"), QStringLiteral("-f"),
                                                            QStringLiteral("UTF-8"), locales + QLatin1Char('/') + locale});
            QVERIFY2(QFile::exists(locales + QLatin1Char('/') + locale + QStringLiteral("/LC_CTYPE")),
                     "localedef could not make a Japanese locale (package locales)");
            m_env.insert(QStringLiteral("LOCPATH"), locales);
            QProcess list;
            list.start(QStringLiteral("fc-list"), {QStringLiteral(":lang=ja"), QStringLiteral("file")});
            QVERIFY(list.waitForFinished());
            for (const QByteArray &line : list.readAllStandardOutput().split('\n')) {
                if (!line.isEmpty())
                    japaneseFaces << QFileInfo(QString::fromUtf8(line.left(line.lastIndexOf(':')))).canonicalFilePath();
            }
            QVERIFY2(!japaneseFaces.isEmpty(), "no Japanese face on this system (package fonts-vlgothic)");
        }
        m_env.insert(QStringLiteral("LC_ALL"), locale);
        // An ordinary user, so that the folder's permissions hold.
        QVERIFY(QFile::setPermissions(m_scratch->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                             | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(m_game, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // Nor can the player's own place take the choice (root's folder), so the box says why.
        const QString config = m_scratch->filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkdir(config));
        QVERIFY(QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadOther | QFile::ExeOther));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        launch(QString(), true);
        const QString welcome = m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$"));
        QVERIFY(!welcome.isEmpty());
        m_x.dismiss(welcome);
        const QString selection = m_x.window(QStringLiteral("^Please select your version of windows$"));
        QVERIFY(!selection.isEmpty());
        m_x.click(selection, 135 + 10, 6 + 6); // Windows 2000/NT/XP
        m_x.click(selection, 18 + 47, 30 + 8); // Confirm
        const QString error = m_x.window(QStringLiteral("^Orvalet V0\\.2\\.0$"));
        QVERIFY(!error.isEmpty());
        const QStringList open = systemFontsOpenIn(m_launcher->processId());
        if (!japaneseFaces.isEmpty()) {
            bool japanese = false;
            for (const QString &file : open)
                japanese = japanese || japaneseFaces.contains(file);
            QVERIFY2(japanese, qPrintable(QStringLiteral("no Japanese face open, only: ") + open.join(QLatin1Char(' '))));
        } else if (qEnvironmentVariableIsSet("ORVALET_TEST_LAUNCHER")) {
            // The release reads no font of the system unless a text needs one.
            QVERIFY2(open.isEmpty(), qPrintable(open.join(QLatin1Char(' '))));
        }
        m_x.dismiss(error);
        QTRY_VERIFY(!m_x.visible(QStringLiteral("^Orvalet V0\\.2\\.0$")));
        QVERIFY(m_x.visible(QStringLiteral("^Please select your version of windows$")));
        QVERIFY(!QFile::exists(m_game + QStringLiteral("/winver.zlk")));
        QVERIFY(m_launcher->state() == QProcess::Running);

        m_x.click(selection, 159 + 47, 30 + 8); // Quit
        waitForEnd();
        QCOMPARE(m_launcher->exitCode(), 0);
        QFile::setPermissions(m_game, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
