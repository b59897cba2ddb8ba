// What a messy game folder does to the launcher: odd settings files, writes that fail or are
// cut short, many writers at once. The stored choice must survive all of it.
#include "platform/platformerror.h"
#include "setting/versionsetting.h"
#include "support/expectedtexts.h"
#include "support/launcherfixture.h"
#include "support/widgets.h"
#include "gui/launchprompt.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QStringDecoder>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
using Expected::stored9x;
using Expected::storedNt;

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The reading rule said plainly: drop every CR and any LF right after one, then decode.
// A failed read as no text, so that a test goes on to undo its mount.
QString readOrNothing(const QString &game)
{
    try {
        return VersionSetting::read(game);
    } catch (const PlatformError &) {
        return QStringLiteral("<unreadable>");
    }
}

QString readByTheRule(const QByteArray &bytes)
{
    QByteArray kept;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            continue;
        }
        kept += bytes[i];
    }
    return QStringDecoder(QStringDecoder::System)(kept);
}
} // namespace

class TestFaults : public LauncherFixture
{
    Q_OBJECT

private:
    QString m_mount;

    QProcess *writer(const QStringList &texts, int count)
    {
        auto *p = new QProcess(this);
        p->start(QStringLiteral(SETTINGWRITER_BINARY),
                 QStringList{t->directory(), QString::number(count)} + texts);
        return p;
    }

    // A FIFO, socket or device (null's numbers; only root may make one) named like the file.
    std::optional<int> m_socket;
    void makeNoRegularFile(const QString &kind)
    {
        const QByteArray path = QFile::encodeName(t->settingsPath());
        if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(path.constData(), 0666) == 0);
        } else if (kind == QLatin1String("socket")) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            m_socket = fd;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            QVERIFY(size_t(path.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            QVERIFY(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
            QVERIFY(::listen(fd, 1) == 0);
        } else if (kind == QLatin1String("device")) {
            QVERIFY(::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);
        } else {
            QFAIL(qPrintable(kind));
        }
    }
    mode_t typeOfSettingsFile() const
    {
        struct stat st;
        return ::lstat(QFile::encodeName(t->settingsPath()).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
    }

    void tidy() override
    {
        if (m_socket) {
            ::close(*m_socket);
            m_socket.reset();
        }
        if (!m_mount.isEmpty()) {
            QProcess::execute(QStringLiteral("umount"), {m_mount});
            m_mount.clear();
        }
    }

private slots:
    void whateverTheFileHoldsThePlayerCanGoOn_data()
    {
        QTest::addColumn<QString>("kind");   // how the settings file is laid
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");  // the version the prompt holds
        QTest::addColumn<int>("minimizer"); // what "Yes" starts: 1 or 2; 0: asks for a family; -1: first run at once
        auto row = [](const char *name, const char *kind, const QByteArray &bytes, const QString &shown,
                      int minimizer) {
            QTest::newRow(name) << QString::fromLatin1(kind) << bytes << shown << minimizer;
        };
        row("no file", "missing", {}, {}, -1);
        row("an empty file", "file", "", {}, -1);
        row("only CR LF", "file", "\r\n", {}, -1);
        row("a lone CR", "file", "\r", {}, -1);
        row("a lone LF", "file", "\n", QStringLiteral("\n"), 0);
        row("the version with a Unix line end", "file", "Win 95/98/Me\n", QStringLiteral("Win 95/98/Me\n"), 0);
        row("the version split over lines", "file", "Win 2000/\r\nNT/XP\r\n", QStringLiteral("Win 2000/NT/XP"), 2);
        row("the version twice", "file", stored9x + stored9x, QStringLiteral("Win 95/98/MeWin 95/98/Me"), 0);
        row("another letter case", "file", "WIN 95/98/ME\r\n", QStringLiteral("WIN 95/98/ME"), 0);
        row("a trailing blank", "file", "Win 2000/NT/XP \r\n", QStringLiteral("Win 2000/NT/XP "), 0);
        // (the code page is UTF-8 here: each byte that is no UTF-8 reads as U+FFFD)
        row("bytes invalid in the code page", "file", "Win \xff\xfe 95\x80\r\n",
            QStringLiteral("Win \ufffd\ufffd 95\ufffd"), 0);
        row("NUL bytes", "file", QByteArray("Win 95/98/Me\0\r\n", 15), QStringLiteral("Win 95/98/Me") + QChar(0), 0);
        row("ten megabytes on one line", "file", QByteArray(10 * 1024 * 1024, 'W'),
            QString(10 * 1024 * 1024, QLatin1Char('W')), 0);
        row("a folder in its place", "folder", {}, {}, -1);
        row("a dangling link in its place", "dangling link", {}, {}, -1);
        row("a link to a stored version", "link", storedNt, QStringLiteral("Win 2000/NT/XP"), 2);
        row("a FIFO in its place", "fifo", {}, {}, -1);
        row("a socket in its place", "socket", {}, {}, -1);
        row("a device in its place", "device", {}, {}, -1);
    }
    void whateverTheFileHoldsThePlayerCanGoOn()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(int, minimizer);
        if (kind == QLatin1String("file"))
            t->writeSettings(bytes);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(t->settingsPath()));
        else if (kind == QLatin1String("dangling link"))
            QVERIFY(QFile::link(t->directory() + QStringLiteral("/gone"), t->settingsPath()));
        else if (kind == QLatin1String("link")) {
            QFile target(t->directory() + QStringLiteral("/elsewhere.zlk"));
            QVERIFY(target.open(QIODevice::WriteOnly));
            target.write(bytes);
            target.close();
            QVERIFY(QFile::link(target.fileName(), t->settingsPath()));
        } else if (kind != QLatin1String("missing")) {
            if (kind == QLatin1String("device") && geteuid() != 0)
                QSKIP("making a device needs root");
            makeNoRegularFile(kind);
            if (QTest::currentTestFailed())
                return;
        }

        t->start();

        if (minimizer < 0) {
            QCOMPARE(t->messages.texts(), QStringList{Expected::welcome});
            QCOMPARE(visibleWindows(), QStringLiteral("selectwinver"));
            return;
        }
        QCOMPARE(visibleWindows(), QStringLiteral("main"));
        QVERIFY(t->messages.shown.isEmpty());
        QCOMPARE(t->launcher.choice().version(), shown);
        // The caption shows at most 100 characters of the text, the last an ellipsis.
        const QString caption = t->prompt()->windowTitle();
        QVERIFY2(caption.size() <= QStringLiteral("Start Zelk MP with minimizer? ( vers.)").size() + 100,
                 qPrintable(QString::number(caption.size())));
        if (t->launcher.choice().version().size() > 100)
            QVERIFY(caption.endsWith(QStringLiteral("\u2026 vers.)")));
        control<QPushButton>(t->prompt(), "Command1")->click();
        if (minimizer == 0) {
            // No family to go by: the player is asked for one, nothing is started.
            QCOMPARE(t->messages.texts(), QStringList{Expected::welcome});
            QCOMPARE(visibleWindows(), QStringLiteral("selectwinver"));
            QVERIFY(t->programs.started.isEmpty());
        } else {
            QCOMPARE(t->programs.started,
                     QStringList{t->minimizer(minimizer)});
        }
    }

    void theReaderFollowsItsRuleForAnyBytes()
    {
        // Seeded, so a failure comes back the same way.
        QRandomGenerator random(20261222);
        const char alphabet[] = {'\r', '\n', '\0', 'W', 'i', 'n', ' ', '9', '/', char(0x80),
                                 char(0xc3), char(0xa9), char(0xff), char(0xe2)};
        const QString dir = t->directory();
        for (int round = 0; round < 10000; ++round) {
            QByteArray bytes;
            const int size = random.bounded(24);
            for (int i = 0; i < size; ++i)
                bytes += alphabet[random.bounded(int(sizeof alphabet))];
            t->writeSettings(bytes);
            const QString read = VersionSetting::read(dir);
            if (read != readByTheRule(bytes))
                QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromLatin1(bytes.toHex(' ')))));
        }
    }

    void aFullDiskLeavesTheOldChoice()
    {
        if (geteuid() != 0)
            QSKIP("making a full disk needs a small mount of its own, which needs root");
        m_mount = t->directory();
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                       QStringLiteral("-o"), QStringLiteral("size=64k"),
                                                       QStringLiteral("tmpfs"), m_mount}) != 0) {
            m_mount.clear();
            QSKIP("this machine does not let a test mount a small file system");
        }
        VersionSetting::write(t->directory(), VersionSetting::winNt);
        QFile filler(t->directory() + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
        while (filler.write("x", 1) == 1) {}
        filler.close();
        QFile probe(t->directory() + QStringLiteral("/probe"));
        QVERIFY(probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QVERIFY2(probe.write("x", 1) != 1, "the disk is not full");
        probe.close();
        probe.remove();

        QVERIFY_THROWS_EXCEPTION(PlatformError, VersionSetting::write(t->directory(), VersionSetting::win9x));
        QCOMPARE(contentOf(t->settingsPath()), storedNt);
    }

    void aWriterKilledPartWayLeavesAWholeLine()
    {
        VersionSetting::write(t->directory(), VersionSetting::winNt);
        QRandomGenerator random(7);
        for (int round = 0; round < 30; ++round) {
            std::unique_ptr<QProcess> p(writer({VersionSetting::win9x, VersionSetting::winNt}, 1000000));
            QVERIFY(p->waitForStarted());
            QTest::qWait(5 + random.bounded(40));
            ::kill(pid_t(p->processId()), SIGKILL);
            QVERIFY(p->waitForFinished());
            const QByteArray now = contentOf(t->settingsPath());
            QVERIFY2(now == stored9x || now == storedNt, now.toHex(' ').constData());
        }
    }

    void aSaveStoppedAtAnyStepLeavesTheOldFileOrTheNew_data()
    {
        QTest::addColumn<bool>("inPlace");        // the folder refuses new files, the file may be written
        QTest::addColumn<QString>("syscalls");    // where strace stops the writer
        QTest::addColumn<QString>("injection");   // how
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("status");          // the writer's: 1 a reported failure, -1 killed
        const QString kill = QStringLiteral("signal=KILL"), fail = QStringLiteral("error=EIO");
        const QString sync = QStringLiteral("fsync"), rename = QStringLiteral("/^rename(at2?)?$"); // as this system has it
        const QString cut = QStringLiteral("ftruncate");
        QTest::newRow("killed before its sync, the old file stays") << false << sync << kill << storedNt << storedNt << -1;
        QTest::newRow("killed before its rename, the old file stays") << false << rename << kill << storedNt << storedNt << -1;
        QTest::newRow("a failed sync is reported and the old file stays") << false << sync << fail << storedNt << storedNt << 1;
        QTest::newRow("a failed rename is reported and the old file stays") << false << rename << fail << storedNt << storedNt << 1;
        const QByteArray longer("Win 2000/NT/XP\r\nmore\r\n");
        QTest::newRow("in place, killed before the cut, the new line is padded with CR to the old length")
            << true << cut << kill << longer << QByteArray(stored9x + QByteArray(longer.size() - stored9x.size(), '\r')) << -1;
        QTest::newRow("in place, a failed cut is reported and the old file is put back")
            << true << cut << fail << longer << longer << 1;
    }
    void aSaveStoppedAtAnyStepLeavesTheOldFileOrTheNew()
    {
        QFETCH(bool, inPlace);
        QFETCH(QString, syscalls);
        QFETCH(QString, injection);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, status);
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace, which stops the writer at a chosen step, is not installed");
        t->writeSettings(before);
        QStringList writer{QStringLiteral(SETTINGWRITER_BINARY), t->directory(), QStringLiteral("1"), VersionSetting::win9x};
        if (inPlace) {
            // The writer runs as an ordinary user, for whom the folder refuses new files.
            if (geteuid() != 0)
                QSKIP("dropping the writer to an ordinary user needs root");
            const QStringList nobody{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                     QStringLiteral("--clear-groups")};
            QVERIFY(QFile::setPermissions(t->directory(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                               | QFile::ReadOther | QFile::ExeOther));
            QVERIFY(QFile::setPermissions(t->settingsPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                                                 | QFile::WriteOther));
            QProcess probe;
            probe.setStandardErrorFile(QProcess::nullDevice());
            probe.start(nobody.first(), nobody.mid(1) + QStringList{QStringLiteral("touch"), t->directory() + QStringLiteral("/probe")});
            QVERIFY(probe.waitForFinished());
            QVERIFY2(probe.exitCode() != 0, "an ordinary user can make files in the game folder");
            writer = nobody + writer;
        }
        QTemporaryDir logs;
        const QString log = logs.filePath(QStringLiteral("strace.log"));
        const QStringList strace{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log,
                                 QStringLiteral("-e"), QStringLiteral("trace=") + syscalls,
                                 QStringLiteral("-e"), QStringLiteral("inject=%1:%2").arg(syscalls, injection)};

        QCOMPARE(QProcess::execute(QStringLiteral("strace"), strace + writer), status);
        const QByteArray traced = contentOf(log);
        QVERIFY2(traced.contains(status == 1 ? "(INJECTED" : "+++ killed by SIGKILL +++"), "strace did not stop the writer there");

        QCOMPARE(contentOf(t->settingsPath()), after);
        // The padding reads as nothing: the player finds the new choice.
        if (inPlace && status == -1)
            QCOMPARE(VersionSetting::read(t->directory()), VersionSetting::win9x);
        // A failure that was reported leaves nothing beside the file.
        if (status == 1)
            QCOMPARE(QDir(t->directory()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("winver.zlk")});
        // What a killed save left beside it goes at the next save, and nothing of the player's,
        // whatever its name.
        if (!inPlace && status == -1) {
            QDir folder(t->directory());
            QCOMPARE(folder.entryList({QStringLiteral(".winver.zlk~zelk-orvalet-save-*")}, QDir::Files | QDir::Hidden).size(), 1);
            QStringList players{QStringLiteral("winver.zlk.new"), QStringLiteral("winver.zlk.new2"),
                                QStringLiteral("winver.zlk.new0abc"), QStringLiteral("winver.zlk.newer"),
                                QStringLiteral("winver.zlk.news"), QStringLiteral("winver.zlk.new.bak"),
                                QStringLiteral("winver.zlk.old")};
            for (const QString &name : players)
                QVERIFY(QFile(folder.filePath(name)).open(QIODevice::WriteOnly));
            VersionSetting::write(t->directory(), VersionSetting::winNt);
            players << QStringLiteral("winver.zlk");
            players.sort();
            QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), players);
            QCOMPARE(contentOf(t->settingsPath()), storedNt);
        }
    }

    void aCallASignalInterruptsIsMadeAgain_data()
    {
        QTest::addColumn<QString>("syscall");
        QTest::addColumn<QString>("when"); // which of its calls strace interrupts, as its `when=` counts them
        QTest::newRow("an interrupted sync is made again, and the save goes through")
            << QStringLiteral("fsync") << QStringLiteral("1");
        QTest::newRow("a lock interrupted as often as it is tried is asked again, and the save keeps its one new file")
            << QStringLiteral("flock") << QStringLiteral("1..5");
    }
    void aCallASignalInterruptsIsMadeAgain()
    {
        QFETCH(QString, syscall);
        QFETCH(QString, when);
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace, which interrupts the writer's calls, is not installed");
        t->writeSettings(storedNt);
        QTemporaryDir logs;
        const QString log = logs.filePath(QStringLiteral("strace.log"));
        QCOMPARE(QProcess::execute(QStringLiteral("strace"),
                                   {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log,
                                    QStringLiteral("-e"), QStringLiteral("trace=open,openat,") + syscall,
                                    QStringLiteral("-e"), QStringLiteral("inject=%1:error=EINTR:when=%2").arg(syscall, when),
                                    QStringLiteral(SETTINGWRITER_BINARY), t->directory(), QStringLiteral("1"),
                                    VersionSetting::win9x}),
                 0);
        const QByteArray traced = contentOf(log);
        QVERIFY2(traced.contains("EINTR (Interrupted system call) (INJECTED)"), "strace did not interrupt the writer");

        QCOMPARE(contentOf(t->settingsPath()), stored9x);
        QCOMPARE(QDir(t->directory()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("winver.zlk")});
        // Made once: an interrupted call is no sign of another save.
        const QRegularExpression made(QStringLiteral("\"[^\"]*/\\.winver\\.zlk~zelk-orvalet-save-[0-9a-f]{16}\", [^)]*O_EXCL"));
        QCOMPARE(QString::fromUtf8(traced).count(made), 1);
    }

    void aSettingsFileThatIsNoRegularFileIsNeitherReadNorReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO, with a reader at its other end") << QStringLiteral("fifo");
        QTest::newRow("a socket") << QStringLiteral("socket");
        QTest::newRow("a device") << QStringLiteral("device");
    }
    void aSettingsFileThatIsNoRegularFileIsNeitherReadNorReplaced()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("device") && geteuid() != 0)
            QSKIP("making a device needs root");
        makeNoRegularFile(kind);
        if (QTest::currentTestFailed())
            return;
        const mode_t type = typeOfSettingsFile();
        // Someone reads the FIFO: a write to it would not be refused.
        int reader = -1;
        if (kind == QLatin1String("fifo"))
            QVERIFY((reader = ::open(QFile::encodeName(t->settingsPath()).constData(), O_RDONLY | O_NONBLOCK)) >= 0);
        struct Close
        {
            int fd;
            ~Close() { if (fd >= 0) ::close(fd); }
        } close{reader};

        QVERIFY_THROWS_EXCEPTION(PlatformError, VersionSetting::write(t->directory(), VersionSetting::win9x));
        QCOMPARE(typeOfSettingsFile(), type);
        QVERIFY_THROWS_EXCEPTION(PlatformError, VersionSetting::read(t->directory()));
        QCOMPARE(QDir(t->directory()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("winver.zlk")});
    }

    void aSaveNeverWaitsForALock()
    {
        // On NFS a lock manager that hangs holds a lock that waits, and with it the window; and
        // an exclusive lock there needs a descriptor opened for writing. Here every lock is
        // refused, as one held elsewhere would be: the save goes on without, and the leftover
        // the sweep cannot lock stays.
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace, which watches the writer's locks, is not installed");
        t->writeSettings(storedNt);
        const QString leftover = t->directory() + QStringLiteral("/.winver.zlk~zelk-orvalet-save-0123456789abcdef");
        QVERIFY(QFile(leftover).open(QIODevice::WriteOnly));
        QTemporaryDir logs;
        const QString log = logs.filePath(QStringLiteral("strace.log"));
        QCOMPARE(QProcess::execute(QStringLiteral("strace"),
                                   {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log,
                                    QStringLiteral("-e"), QStringLiteral("trace=open,openat,flock"),
                                    QStringLiteral("-e"), QStringLiteral("inject=flock:error=EAGAIN"),
                                    QStringLiteral(SETTINGWRITER_BINARY), t->directory(), QStringLiteral("1"),
                                    VersionSetting::win9x}),
                 0);
        QCOMPARE(contentOf(t->settingsPath()), stored9x);
        QVERIFY(QFile::exists(leftover));

        // Each lock asked for on a descriptor last opened for writing, and without waiting.
        QHash<QString, QString> openedFor;
        const QRegularExpression opened(QStringLiteral("open(?:at)?\\((?:[^,]+, )?\"[^\"]*\", ([A-Z_|]+)[^)]*\\) = (\\d+)"));
        const QRegularExpression locked(QStringLiteral("flock\\((\\d+), ([A-Z_|]+)\\)"));
        int locks = 0;
        for (const QByteArray &line : contentOf(log).split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (const auto m = opened.match(text); m.hasMatch())
                openedFor[m.captured(2)] = m.captured(1);
            if (const auto m = locked.match(text); m.hasMatch()) {
                ++locks;
                QVERIFY2(m.captured(2).contains(QLatin1String("LOCK_NB")), line.constData());
                const QString flags = openedFor.value(m.captured(1));
                QVERIFY2(flags.contains(QLatin1String("O_WRONLY")) || flags.contains(QLatin1String("O_RDWR")),
                         line.constData());
            }
        }
        QVERIFY2(locks >= 2, "the save and its sweep did not both ask for a lock");
    }

    void aReadOnlyGameFolderKeepsTheChoiceInThePlayersOwnPlace_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::newRow("a first run: no settings file on the mount") << std::optional<QByteArray>();
        QTest::newRow("the mount holds a settings file of its own") << std::optional<QByteArray>(storedNt);
    }
    void aReadOnlyGameFolderKeepsTheChoiceInThePlayersOwnPlace()
    {
        QFETCH(std::optional<QByteArray>, before);
        if (geteuid() != 0)
            QSKIP("a read-only bind mount needs root");
        if (before)
            t->writeSettings(*before);
        const QString game = t->directory();
        m_mount = game;
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), game, game}) != 0) {
            m_mount.clear();
            QSKIP("this machine does not let a test mount a folder");
        }
        QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                                   {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), game}),
                 0);
        QVERIFY2(!QFile(game + QStringLiteral("/probe")).open(QIODevice::WriteOnly), "the mount takes new files");
        const auto state = [&game] {
            return QDir(game).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char('|'))
                + QLatin1Char('/') + QString::fromLatin1(contentOf(game + QStringLiteral("/winver.zlk")).toHex());
        };
        const QString untouched = state();

        QVERIFY_THROWS_NO_EXCEPTION(VersionSetting::write(game, VersionSetting::win9x)); // "Confirm"
        QCOMPARE(contentOf(t->playersCopy()), stored9x);
        QCOMPARE(readOrNothing(game), VersionSetting::win9x); // the next start
        QVERIFY_THROWS_NO_EXCEPTION(VersionSetting::write(game, VersionSetting::winNt)); // the help dialog's switch
        QCOMPARE(contentOf(t->playersCopy()), storedNt);
        QCOMPARE(readOrNothing(game), VersionSetting::winNt);
        QCOMPARE(state(), untouched);

        // Once the player's copy is there, it is the one read and written, as on Windows.
        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {game}), 0);
        m_mount.clear();
        QVERIFY_THROWS_NO_EXCEPTION(VersionSetting::write(game, VersionSetting::win9x));
        QCOMPARE(contentOf(t->playersCopy()), stored9x);
        QCOMPARE(readOrNothing(game), VersionSetting::win9x);
        QCOMPARE(state(), untouched);
    }

    void onADriveThatIgnoresCaseTheFileKeepsItsName()
    {
        // A FAT drive, as shared game drives often are, with the old Windows launcher's file.
        if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("fusefat")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("mkfs.fat")).isEmpty())
            QSKIP("a FAT drive needs root, fusefat and mkfs.fat");
        const QString image = t->directory() + QStringLiteral("/drive.img"), game = t->directory() + QStringLiteral("/drive");
        QVERIFY(QDir().mkdir(game));
        QFile img(image);
        QVERIFY(img.open(QIODevice::WriteOnly) && img.resize(4 * 1024 * 1024));
        img.close();
        QProcess mkfs;
        mkfs.setStandardOutputFile(QProcess::nullDevice());
        mkfs.start(QStringLiteral("mkfs.fat"), {image});
        QVERIFY(mkfs.waitForFinished(10000));
        QCOMPARE(mkfs.exitCode(), 0);
        // It stays as the drive's server until the drive is unmounted.
        QProcess fuse;
        fuse.setStandardOutputFile(QProcess::nullDevice());
        fuse.start(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), image, game});
        QVERIFY(fuse.waitForFinished(10000));
        QCOMPARE(fuse.exitCode(), 0);
        m_mount = game;
        QFile old(game + QStringLiteral("/WINVER.ZLK"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(storedNt), storedNt.size());
        old.close();
        QVERIFY2(QFile::exists(game + QStringLiteral("/winver.zlk")), "the drive does not ignore letter case");

        QCOMPARE(readOrNothing(game), VersionSetting::winNt);
        QVERIFY_THROWS_NO_EXCEPTION(VersionSetting::write(game, VersionSetting::win9x));
        QCOMPARE(QDir(game).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("WINVER.ZLK")});
        QCOMPARE(contentOf(game + QStringLiteral("/WINVER.ZLK")), stored9x);
        QCOMPARE(readOrNothing(game), VersionSetting::win9x);
    }

    void manyWritersAtOnceLeaveOneWholeLine()
    {
        VersionSetting::write(t->directory(), VersionSetting::win9x);
        QList<QProcess *> writers;
        for (int i = 0; i < 20; ++i)
            writers << writer({i % 2 ? VersionSetting::winNt : VersionSetting::win9x}, 200);
        int reads = 0;
        auto anyRunning = [&] {
            for (QProcess *p : writers)
                if (p->state() != QProcess::NotRunning)
                    return true;
            return false;
        };
        while (anyRunning() || reads == 0) {
            const QString seen = VersionSetting::read(t->directory());
            QVERIFY2(seen == VersionSetting::win9x || seen == VersionSetting::winNt, qPrintable(seen));
            ++reads;
            QCoreApplication::processEvents();
        }
        for (QProcess *p : writers) {
            p->waitForFinished();
            QCOMPARE(p->exitCode(), 0);
        }
        const QByteArray last = contentOf(t->settingsPath());
        QVERIFY2(last == stored9x || last == storedNt, last.constData());
        qDeleteAll(writers);
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
