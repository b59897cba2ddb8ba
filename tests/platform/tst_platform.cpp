#include "startup/applicationfolder.h"
#include "startup/displaycheck.h"
#include "startup/launcheronlyenvironment.h"
#include "platform/platformerror.h"
#include "launch/programs/detachedprograms.h"
#include "launch/steptimer.h"
#include "setting/versionsetting.h"
#include "support/recorders.h"
#ifndef Q_OS_WIN
#include "launch/programs/spawn.h"
#endif

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <new>
#include <optional>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#ifndef Q_OS_WIN
#include <sys/wait.h>
#endif
#include <unistd.h>

Q_DECLARE_METATYPE(std::function<void()>)

class TestPlatform : public QObject
{
    Q_OBJECT

private:
    std::optional<QTemporaryDir> m_dir;
#ifdef Q_OS_WIN
    DetachedPrograms m_programs;
#else
    DetachedPrograms m_programs{LauncherOnlyEnvironment{}.playerEnvironment()};
#endif

    QString logOf(const QString &gameDir) const
    {
        QFile log(gameDir + QStringLiteral("/standins.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    void place(const QString &path, const QByteArray &content, bool runnable)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (runnable)
            perms |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        QVERIFY(f.setPermissions(perms));
    }
    QByteArray standin() const
    {
        QFile f(QStringLiteral(STANDIN_BINARY));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // The stand-ins started here note their start and end at once, without a window.
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("STANDIN_LINGER_MS", "0");
        QVERIFY(!standin().isEmpty());
    }
    // Each test starts from an empty scratch folder.
    void init() { m_dir.emplace(); }
    void cleanup() { m_dir.reset(); }

    void startsTheProgramWhateverTheFolderIsCalled_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("a plain folder") << QStringLiteral("Zelk");
        QTest::newRow("blanks, quotes, a semicolon and a command substitution")
            << QStringLiteral("Zelk MP; $(touch pwned) 'y' \"z\" `touch pwned2`");
        QTest::newRow("letters outside ASCII") << QStringLiteral("Spiele \u00c4\u00f6 \u65e5\u672c");
    }
    void startsTheProgramWhateverTheFolderIsCalled()
    {
        QFETCH(QString, folder);
        const QString game = m_dir->path() + QLatin1Char('/') + folder;
        const QString program = game + QStringLiteral("/Orvalet/DATA_2.zlk");
        place(program, standin(), true);

        int running = 0;
        m_programs.start(program, [&] { ++running; }, [](const QString &, Programs::Fault) { QFAIL("the start failed"); });
        QCOMPARE(running, 1);

        QTRY_VERIFY(logOf(game).startsWith(QStringLiteral("DATA_2.zlk ")));
        QCOMPARE(logOf(game).count(QLatin1Char('\n')), 1);
        // Nothing in the name was run by a shell.
        const QStringList stray = QDir(m_dir->path()).entryList({QStringLiteral("pwned*")}, QDir::AllEntries);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QLatin1Char(' '))));
        QVERIFY(QDir(game + QStringLiteral("/Orvalet")).entryList({QStringLiteral("pwned*")}).isEmpty());
    }

    void aProgramThatCannotRunIsAFailure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("named"); // the line for the player names the file
        QTest::newRow("the file is missing, which is named") << QStringLiteral("missing") << true;
        QTest::newRow("the file has no run bit") << QStringLiteral("not runnable") << false;
        QTest::newRow("the file is no program the system runs") << QStringLiteral("script without interpreter") << false;
        QTest::newRow("a folder stands in its place") << QStringLiteral("folder") << false;
    }
    void aProgramThatCannotRunIsAFailure()
    {
        QFETCH(QString, kind);
        QFETCH(bool, named);
        const QString program = m_dir->path() + QStringLiteral("/VEVEDA.exe");
        const QString marker = m_dir->path() + QStringLiteral("/ran");
        if (kind == QLatin1String("not runnable"))
            place(program, standin(), false);
        else if (kind == QLatin1String("script without interpreter"))
            place(program, "touch '" + marker.toUtf8() + "'\n", true);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(program));

        std::optional<QString> reason;
        m_programs.start(program, [] { QFAIL("reported running"); },
                         [&](const QString &why, Programs::Fault) { reason = why; });
        // At once, and with nothing to add to the message but the name of a missing file.
        const QString expected = named ? program + QStringLiteral(" is missing.") : QString();
        QCOMPARE(reason, expected);
        QCOMPARE(m_programs.check(program), expected);
        QTest::qWait(200);
        QVERIFY2(!QFileInfo::exists(marker), "the file was handed to a shell");
        QVERIFY(logOf(m_dir->path()).isEmpty());
    }

    void eachNameIsFoundWhateverItsLetterCase_data()
    {
        QTest::addColumn<QStringList>("entries"); // files in the game folder; a folder ends in "/"
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("found");
        const QString game = QStringLiteral("/VEVEDA.exe"), minimizer = QStringLiteral("/Orvalet/DATA_2.zlk");
        QTest::newRow("the game as written") << QStringList{"VEVEDA.exe"} << game << "VEVEDA.exe";
        QTest::newRow("the game lower-cased, as Linux shows a CD") << QStringList{"veveda.exe"} << game << "veveda.exe";
        QTest::newRow("the game upper-cased, as copied from Windows") << QStringList{"VEVEDA.EXE"} << game << "VEVEDA.EXE";
        QTest::newRow("a minimizer and its folder lower-cased")
            << QStringList{"orvalet/data_2.zlk"} << minimizer << "orvalet/data_2.zlk";
        QTest::newRow("a minimizer as written in a folder upper-cased")
            << QStringList{"ORVALET/DATA_2.zlk"} << minimizer << "ORVALET/DATA_2.zlk";
        QTest::newRow("beside names that differ only in case, the one as written")
            << QStringList{"veveda.exe", "VEVEDA.exe", "VEVEDA.EXE"} << game << "VEVEDA.exe";
        QTest::newRow("of two in other cases, none as written, the first in byte order")
            << QStringList{"veveda.exe", "VEVEDA.EXE", "Veveda.exe"} << game << "VEVEDA.EXE";
        QTest::newRow("of two folders that differ only in case, the one that holds the file")
            << QStringList{"Orvalet/DATA_1.zlk", "ORVALET/DATA_2.zlk"} << minimizer << "ORVALET/DATA_2.zlk";
        QTest::newRow("the other minimizer of those two folders, in the other")
            << QStringList{"Orvalet/DATA_1.zlk", "ORVALET/DATA_2.zlk"} << QStringLiteral("/Orvalet/DATA_1.zlk")
            << "Orvalet/DATA_1.zlk";
        QTest::newRow("a folder in another case holds the file in another case, the one as written holds none")
            << QStringList{"Orvalet/", "orvalet/data_2.zlk"} << minimizer << "orvalet/data_2.zlk";
        QTest::newRow("where both folders hold the file, the folder as written")
            << QStringList{"ORVALET/DATA_2.zlk", "Orvalet/DATA_2.zlk"} << minimizer << "Orvalet/DATA_2.zlk";
        QTest::newRow("where two folders in other cases hold it, the first in byte order")
            << QStringList{"orvalet/DATA_2.zlk", "ORVALET/DATA_2.zlk"} << minimizer << "ORVALET/DATA_2.zlk";
        QTest::newRow("names that differ in more than case are not taken")
            << QStringList{"VEVEDA.exe.bak", "VEVEDA", "VEVEDA.ex", "orvalet/DATA_1.zlk"} << game << "VEVEDA.exe";
        QTest::newRow("a minimizer no folder holds in any case is named as it was looked for")
            << QStringList{"orvalet/DATA_1.zlk", "ORVALET/"} << minimizer << "Orvalet/DATA_2.zlk";
        QTest::newRow("a missing folder keeps the names as written") << QStringList{} << minimizer << "Orvalet/DATA_2.zlk";
    }
    void eachNameIsFoundWhateverItsLetterCase()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, tail);
        QFETCH(QString, found);
        for (const QString &entry : entries) {
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(m_dir->filePath(entry)));
            else
                place(m_dir->filePath(entry), standin(), true);
        }
        RecordingMessageBoxes messages;
        RecordingPrograms programs;
        Platform platform(AppInfo::forDirectory(m_dir->path()), messages, programs, [](int) {});
        const QString expected = m_dir->path() + QLatin1Char('/') + found;
        QCOMPARE(platform.checkStart(tail), std::nullopt);
        QCOMPARE(programs.checked, QStringList{expected});
        platform.start(tail, this, [] {}, [](const QString &, Programs::Fault) {});
        QCOMPARE(programs.started, QStringList{expected});
    }

    void aStepTimerNeverEndsItsIntervalEarly_data()
    {
        QTest::addColumn<int>("interval");
        QTest::newRow("shorter than its final step") << 20;
        QTest::newRow("longer than its final step") << 120;
    }
    void aStepTimerNeverEndsItsIntervalEarly()
    {
        QFETCH(int, interval);
        StepTimer timer(interval, nullptr);
        QSignalSpy ticks(&timer, &StepTimer::timeout);
        QList<qint64> at;
        QElapsedTimer clock;
        connect(&timer, &StepTimer::timeout, this, [&] {
            at << clock.nsecsElapsed();
            if (at.size() == 3)
                timer.stop();
        });
        clock.start();
        timer.start();
        QVERIFY(timer.isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!timer.isActive(), 5000);
        QCOMPARE(ticks.size(), 3);
        // Each tick comes a whole interval after the one before, or later.
        for (int i = 0; i < at.size(); ++i) {
            const qint64 since = at[i] - (i ? at[i - 1] : 0);
            QVERIFY2(since >= qint64(interval) * 1000000, qPrintable(QString::number(since)));
        }
        QTest::qWait(interval * 2);
        QCOMPARE(ticks.size(), 3);
    }

#ifndef Q_OS_WIN // descriptors and their targets as /proc shows them
    void aChildStartsAsItsRequestSays_data()
    {
        using Flag = SpawnRequest::Flag;
        using Flags = SpawnRequest::Flags;
        QTest::addColumn<Flags>("flags");
        QTest::addColumn<bool>("errorToPipe");
        // Where its standard streams lead ("launcher", "null", "pipe"), whether a descriptor the
        // launcher holds without close-on-exec came with it, whose session it is in, and SIGPIPE,
        // which the launcher ignores.
        QTest::addColumn<QByteArrayList>("found");
        QTest::newRow("nothing asked: the launcher's streams, descriptors, session and signals")
            << Flags() << false
            << QByteArrayList{"in=launcher", "out=launcher", "err=launcher", "stray=open", "session=launcher's", "sigpipe=ignored"};
        QTest::newRow("standard input and output from and to /dev/null")
            << Flags(Flag::StandardInputFromNull | Flag::StandardOutputToNull) << false
            << QByteArrayList{"in=null", "out=null", "err=launcher", "stray=open", "session=launcher's", "sigpipe=ignored"};
        QTest::newRow("standard error onto a descriptor given")
            << Flags() << true
            << QByteArrayList{"in=launcher", "out=launcher", "err=pipe", "stray=open", "session=launcher's", "sigpipe=ignored"};
        QTest::newRow("no descriptor but the standard three")
            << Flags(Flag::CloseFileDescriptors) << false
            << QByteArrayList{"in=launcher", "out=launcher", "err=launcher", "stray=closed", "session=launcher's", "sigpipe=ignored"};
        QTest::newRow("a session of its own")
            << Flags(Flag::CreateNewSession) << false
            << QByteArrayList{"in=launcher", "out=launcher", "err=launcher", "stray=open", "session=own", "sigpipe=ignored"};
        QTest::newRow("signal handling reset: SIGPIPE at its default")
            << Flags(Flag::ResetSignalHandlers) << false
            << QByteArrayList{"in=launcher", "out=launcher", "err=launcher", "stray=open", "session=launcher's", "sigpipe=default"};
        QTest::newRow("all of it, as Wine is started")
            << Flags(Flag::ResetSignalHandlers | Flag::CloseFileDescriptors | Flag::CreateNewSession
                     | Flag::StandardInputFromNull | Flag::StandardOutputToNull) << true
            << QByteArrayList{"in=null", "out=null", "err=pipe", "stray=closed", "session=own", "sigpipe=default"};
    }
    void aChildStartsAsItsRequestSays()
    {
        QFETCH(SpawnRequest::Flags, flags);
        QFETCH(bool, errorToPipe);
        QFETCH(QByteArrayList, found);
        const QByteArray report = QFile::encodeName(m_dir->filePath(QStringLiteral("report")));
        // The stray descriptor looked at first, before the shell opens any of its own.
        const QByteArray script = R"([ -e /proc/$$/fd/$2 ] && stray=open || stray=closed
in=$(readlink /proc/$$/fd/0) out=$(readlink /proc/$$/fd/1) err=$(readlink /proc/$$/fd/2)
session=$(cut -d' ' -f6 /proc/$$/stat)
ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)
[ $(( 0x$ignored & 0x1000 )) -ne 0 ] && sigpipe=ignored || sigpipe=default
printf '%s\n' "in=$in" "out=$out" "err=$err" "stray=$stray" "session=$session" "sigpipe=$sigpipe" >"$1"
)";
        const int stray = ::open("/dev/null", O_RDONLY);
        QVERIFY(stray > 2);
        int pipe[2];
        QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
        const auto close = qScopeGuard([&] {
            for (const int fd : {stray, pipe[0], pipe[1]})
                ::close(fd);
        });
        const auto target = [](int fd) {
            char bytes[4096];
            const ssize_t length = ::readlink(("/proc/self/fd/" + QByteArray::number(fd)).constData(), bytes, sizeof bytes);
            return length < 0 ? QByteArray() : QByteArray(bytes, length);
        };

        SpawnRequest request;
        request.argv = {"/bin/sh", "-c", script, "sh", report, QByteArray::number(stray)};
        request.folder = QFile::encodeName(m_dir->path());
        request.flags = flags;
        request.standardError = errorToPipe ? pipe[1] : -1;
        // The launcher's standard streams a file of their own, told apart from /dev/null and a
        // pipe, and SIGPIPE ignored, while the child starts.
        const QByteArray streams = QFile::encodeName(m_dir->filePath(QStringLiteral("launcher's streams")));
        const int launcherStreams = ::open(streams.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(launcherStreams > 2);
        int saved[3];
        for (const int standard : {0, 1, 2}) {
            saved[standard] = ::fcntl(standard, F_DUPFD_CLOEXEC, 3);
            ::dup2(launcherStreams, standard);
        }
        struct sigaction ignore = {}, before = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &before);
        pid_t pid = 0;
        const int error = spawnDetached(request, &pid);
        ::sigaction(SIGPIPE, &before, nullptr);
        for (const int standard : {0, 1, 2}) {
            ::dup2(saved[standard], standard);
            ::close(saved[standard]);
        }
        ::close(launcherStreams);
        QCOMPARE(error, 0);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));

        QFile file(QFile::decodeName(report));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArrayList lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        for (QByteArray &line : lines) {
            const QByteArray name = line.left(line.indexOf('=')), value = line.mid(line.indexOf('=') + 1);
            if (value == streams)
                line = name + "=launcher";
            else if (value == "/dev/null" && name != "stray")
                line = name + "=null";
            else if (value == target(pipe[1]))
                line = name + "=pipe";
            else if (name == "session")
                line = value == QByteArray::number(pid) ? "session=own"
                     : value == QByteArray::number(::getsid(0)) ? "session=launcher's" : line;
        }
        QCOMPARE(lines, found);
    }

    void aLinuxProgramKeepsTheLaunchersStandardStreamsAndNoOtherDescriptor()
    {
        const QString program = m_dir->path() + QStringLiteral("/Orvalet/DATA_2.zlk");
        place(program, standin(), true);
        // Held open without close-on-exec, as a library in the launcher may hold one.
        const int stray = ::open("/dev/null", O_RDONLY);
        QVERIFY(stray > 2);
        const auto close = qScopeGuard([stray] { ::close(stray); });
        qputenv("STANDIN_RECORD_FDS", "0,1,2," + QByteArray::number(stray));
        const auto unset = qScopeGuard([] { qunsetenv("STANDIN_RECORD_FDS"); });
        DetachedPrograms programs(LauncherOnlyEnvironment{}.playerEnvironment());

        bool running = false;
        programs.start(program, [&] { running = true; }, [](const QString &, Programs::Fault) { QFAIL("the start failed"); });
        QVERIFY(running);

        QTRY_VERIFY(!logOf(m_dir->path()).isEmpty());
        QFile fds(m_dir->filePath(QStringLiteral("standins.fds")));
        QVERIFY(fds.open(QIODevice::ReadOnly));
        QByteArrayList expected;
        for (const int standard : {0, 1, 2}) {
            char target[4096];
            const ssize_t length = ::readlink(("/proc/self/fd/" + QByteArray::number(standard)).constData(), target, sizeof target);
            QVERIFY(length > 0);
            expected << "DATA_2.zlk " + QByteArray::number(standard) + '=' + QByteArray(target, length);
        }
        expected << "DATA_2.zlk " + QByteArray::number(stray) + " closed";
        QCOMPARE(fds.readAll().split('\n').mid(0, 4), expected);
    }
#endif

#ifndef Q_OS_WIN // a folder named in bytes, found through a link
    void theLauncherWorksFromInsideItsOwnFolder()
    {
        // A folder named in bytes that are no valid UTF-8, holding the "executable".
        const QByteArray folder = QFile::encodeName(m_dir->path()) + "/m_L\xe9x";
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        // QTemporaryDir cannot remove a name it cannot decode.
        const auto removeFolder = qScopeGuard([&folder] {
            ::unlink((folder + "/zelk-orvalet").constData());
            ::rmdir(folder.constData());
        });
        QVERIFY(::close(::open((folder + "/zelk-orvalet").constData(), O_CREAT | O_WRONLY, 0755)) == 0);
        const QByteArray link = QFile::encodeName(m_dir->path()) + "/exe";
        QVERIFY(::symlink((folder + "/zelk-orvalet").constData(), link.constData()) == 0);
        const QString before = QDir::currentPath();

        QCOMPARE(ApplicationFolder::enter(link.constData()), QStringLiteral("."));
        char here[4096];
        QVERIFY(::getcwd(here, sizeof here));
        QCOMPARE(QByteArray(here), folder);
        QVERIFY(QDir::setCurrent(before));
    }

    // (On Windows the folder comes from the system, never through a link.)
    void withoutItsOwnFolderTheLauncherGoesNowhere()
    {
        const QString before = QDir::currentPath();
        const QByteArray link = QFile::encodeName(m_dir->path()) + "/no-such-link";
        QVERIFY_THROWS_EXCEPTION(PlatformError, ApplicationFolder::enter(link.constData()));
        QCOMPARE(QDir::currentPath(), before);
    }
#endif

    void aPlatformNamedOnTheCommandLineNeedsNoDisplay_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<bool>("refused"); // as having no display
        QTest::newRow("no arguments and no display") << QByteArrayList{} << true;
        QTest::newRow("-platform with its name") << QByteArrayList{"-platform", "offscreen"} << false;
        QTest::newRow("--platform with its name, which the toolkit takes too")
            << QByteArrayList{"--platform", "offscreen"} << false;
        QTest::newRow("-platform without a name names none") << QByteArrayList{"-platform"} << true;
    }
    void aPlatformNamedOnTheCommandLineNeedsNoDisplay()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(bool, refused);
        // No display and no platform named by the environment, as at a text console.
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        qunsetenv("QT_QPA_PLATFORM");
        const auto restore = qScopeGuard([&] { qputenv("QT_QPA_PLATFORM", platform); });
        QByteArrayList argv{"zelk-orvalet"};
        argv << arguments;
        std::vector<char *> pointers;
        for (QByteArray &each : argv)
            pointers.push_back(each.data());
        pointers.push_back(nullptr);
        const QByteArray said = DisplayCheck::missing(int(argv.size()), pointers.data());
#ifdef Q_OS_WIN
        Q_UNUSED(refused) // no display is needed there
        QVERIFY(said.isEmpty());
#else
        QCOMPARE(!said.isEmpty(), refused);
#endif
    }

    void aPlatformTheToolkitMayLackFallsBackToX_data()
    {
        QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM; null: unset
        QTest::addColumn<QByteArray>("display");  // DISPLAY; null: unset
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QByteArray>("launcher"); // the launcher's own; null: the player's as it is
        const QByteArray x(":7");
        QTest::newRow("wayland with an X display: wayland if it starts, else X")
            << QByteArray("wayland") << x << QByteArrayList{} << QByteArray("wayland;xcb");
        QTest::newRow("wayland-egl with an X display") << QByteArray("wayland-egl") << x << QByteArrayList{}
                                                       << QByteArray("wayland-egl;xcb");
        QTest::newRow("wayland alone: as it is, with no X to fall back to")
            << QByteArray("wayland") << QByteArray() << QByteArrayList{} << QByteArray();
        QTest::newRow("X among the player's platforms already") << QByteArray("wayland;xcb") << x << QByteArrayList{}
                                                                  << QByteArray();
        QTest::newRow("no platform named: the toolkit's own choice") << QByteArray() << x << QByteArrayList{}
                                                                      << QByteArray();
        QTest::newRow("a platform on the command line comes first")
            << QByteArray("wayland") << x << QByteArrayList{"-platform", "wayland"} << QByteArray();
    }
    void aPlatformTheToolkitMayLackFallsBackToX()
    {
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, display);
        QFETCH(QByteArrayList, arguments);
        QFETCH(QByteArray, launcher);
        const QByteArray platformBefore = qgetenv("QT_QPA_PLATFORM"), displayBefore = qgetenv("DISPLAY");
        const bool displayWasSet = qEnvironmentVariableIsSet("DISPLAY");
        const auto restore = qScopeGuard([&] {
            qputenv("QT_QPA_PLATFORM", platformBefore);
            if (displayWasSet)
                qputenv("DISPLAY", displayBefore);
            else
                qunsetenv("DISPLAY");
        });
        for (const auto &[name, value] : {std::pair{"QT_QPA_PLATFORM", platform}, std::pair{"DISPLAY", display}}) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        QByteArrayList argv{"orvalet"};
        argv << arguments;
        std::vector<char *> pointers;
        for (QByteArray &each : argv)
            pointers.push_back(each.data());
        pointers.push_back(nullptr);
        const QByteArray chosen = DisplayCheck::launcherPlatform(int(argv.size()), pointers.data());
#ifdef Q_OS_WIN
        QVERIFY(chosen.isNull());
#else
        QCOMPARE(chosen, launcher);
        QCOMPARE(chosen.isNull(), launcher.isNull());
#endif
    }

    void aLauncherOnlyVariableIsGivenBackAsItWas_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::newRow("unset stays unset") << std::optional<QByteArray>();
        QTest::newRow("set to nothing stays set to nothing") << std::optional<QByteArray>("");
        QTest::newRow("a value is kept") << std::optional<QByteArray>("player's");
    }
    void aLauncherOnlyVariableIsGivenBackAsItWas()
    {
        QFETCH(std::optional<QByteArray>, before);
        const char *name = "ORVALET_TEST_LAUNCHER_ONLY";
        if (before)
            qputenv(name, *before);
        else
            qunsetenv(name);
        LauncherOnlyEnvironment launcherOnly{{name, "1"}};
        QCOMPARE(qgetenv(name), QByteArray("1"));

        // The programs' environment has the player's value, and the launcher keeps its own.
        QByteArrayList entries;
        for (const QByteArray &entry : launcherOnly.playerEnvironment()) {
            if (entry.startsWith(QByteArray(name) + '='))
                entries << entry;
        }
        QCOMPARE(entries, before ? QByteArrayList{QByteArray(name) + '=' + *before} : QByteArrayList());
        QCOMPARE(qgetenv(name), QByteArray("1"));

        launcherOnly.restore();
        QCOMPARE(qEnvironmentVariableIsSet(name), bool(before));
        QCOMPARE(qgetenv(name), before.value_or(QByteArray()));
        qunsetenv(name);
    }

    void anyFailureNoHandlerTrapsEndsInTheDefaultReport_data()
    {
        QTest::addColumn<std::function<void()>>("fail");
        QTest::addColumn<QString>("reported");
        QTest::newRow("memory running out") << std::function<void()>([] { throw std::bad_alloc(); })
                                            << QStringLiteral("Unexpected failure: std::bad_alloc");
        QTest::newRow("an empty function called") << std::function<void()>([] { std::function<void()>()(); })
                                                  << QStringLiteral("Unexpected failure: bad_function_call");
        QTest::newRow("something that is no exception class") << std::function<void()>([] { throw 42; })
                                                              << QStringLiteral("Unexpected failure");
    }
    void anyFailureNoHandlerTrapsEndsInTheDefaultReport()
    {
        QFETCH(std::function<void()>, fail);
        QFETCH(QString, reported);
        RecordingMessageBoxes messages;
        std::optional<int> exitStatus;
        Platform platform(AppInfo::forDirectory(m_dir->path()), messages, m_programs,
                          [&](int status) { exitStatus = status; });
        platform.guard(fail);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.first().title, QStringLiteral("Zelk Orvalet"));
        QCOMPARE(messages.shown.first().text, reported);
        QCOMPARE(exitStatus, 1);
    }

    void aFailureNoHandlerTrapsEndsInTheDefaultReport()
    {
        RecordingMessageBoxes messages;
        std::optional<int> exitStatus;
        Platform platform(AppInfo::forDirectory(m_dir->path()), messages, m_programs,
                          [&](int status) { exitStatus = status; });
        bool after = false;
        QVERIFY(QDir().mkpath(m_dir->path() + QStringLiteral("/winver.zlk")));
        platform.guard([&] {
            VersionSetting::read(m_dir->path());
            after = true;
        });
        QVERIFY(!after);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.first().icon, MessageBoxes::Icon::Critical);
        QCOMPARE(messages.shown.first().title, QStringLiteral("Zelk Orvalet"));
        QVERIFY2(messages.shown.first().text.contains(m_dir->path() + QStringLiteral("/winver.zlk")),
                 qPrintable(messages.shown.first().text));
        QCOMPARE(exitStatus, 1);
        QVERIFY(platform.hasEnded());
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
