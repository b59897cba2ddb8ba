// What a messy game folder does to the launcher: odd settings files, writes that fail or are
// cut short, many writers at once. The stored choice must survive all of it.
#include "platform/platformerror.h"
#include "setting/versionsetting.h"
#include "support/expectedtexts.h"
#include "support/launcherfixture.h"
#include "support/widgets.h"
#include "gui/launchprompt.h"
#include "gui/versionselection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QStringDecoder>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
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
        if (!m_loop.isEmpty()) {
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
            m_loop.clear();
        }
    }

    static QStringList nobody()
    {
        return {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                QStringLiteral("--clear-groups")};
    }
    // Runs `command` as the ordinary user; its exit status.
    static int asNobody(const QStringList &command)
    {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(nobody().first(), nobody().mid(1) + command);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    static int run(const QString &program, const QStringList &arguments)
    {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(program, arguments);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The game folder as a small drive of its own, holding `before` as its settings file, then
    // filled up to its last byte. False where this machine mounts none.
    bool mountFullDrive(const std::optional<QByteArray> &before)
    {
        m_mount = t->directory();
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                       QStringLiteral("-o"), QStringLiteral("size=64k"),
                                                       QStringLiteral("tmpfs"), m_mount}) != 0) {
            m_mount.clear();
            return false;
        }
        if (before)
            t->writeSettings(*before);
        QFile filler(t->directory() + QStringLiteral("/filler"));
        [&] { QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)); }();
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
        while (filler.write("x", 1) == 1) {}
        filler.close();
        QFile probe(t->directory() + QStringLiteral("/probe"));
        [&] {
            QVERIFY(probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            QVERIFY2(probe.write("x", 1) != 1, "the disk is not full");
        }();
        probe.close();
        probe.remove();
        return true;
    }

    // The game folder takes no new file from the ordinary user, but its settings file may be written.
    void refuseNewFilesToNobody()
    {
        QVERIFY(QFile::setPermissions(t->directory(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                           | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(t->settingsPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                                             | QFile::WriteOther));
        QVERIFY2(run(nobody().first(), nobody().mid(1) + QStringList{QStringLiteral("touch"), t->directory() + QStringLiteral("/probe")}) != 0,
                 "an ordinary user can make files in the game folder");
    }

    // The image of a drive of `kind` ("fat", "ntfs" or "exfat") in the test's folder.
    QString m_loop;
    QString m_image;
    void makeDrive(const QString &kind)
    {
        m_image = t->directory() + QStringLiteral("/drive.img");
        QFile img(m_image);
        QVERIFY(img.open(QIODevice::WriteOnly) && img.resize(8 * 1024 * 1024));
        img.close();
        const QStringList mkfs = kind == QLatin1String("fat")    ? QStringList{QStringLiteral("mkfs.fat"), m_image}
                               : kind == QLatin1String("ntfs") ? QStringList{QStringLiteral("mkntfs"), QStringLiteral("-F"),
                                                                              QStringLiteral("-q"), QStringLiteral("-f"), m_image}
                                                                : QStringList{QStringLiteral("mkfs.exfat"), m_image};
        QCOMPARE(run(mkfs.first(), mkfs.mid(1)), 0);
    }
    // Mounts the drive at `folder` as fstab would with no owner given: every file shows as
    // root's, and any user may reach it. Its FUSE server stays until the drive is unmounted.
    void mountDrive(const QString &kind, const QString &folder, bool readOnly = false)
    {
        QStringList options{QStringLiteral("allow_other")};
        if (readOnly)
            options << QStringLiteral("ro");
        QString program, source = m_image;
        if (kind == QLatin1String("fat")) {
            program = QStringLiteral("fusefat");
            if (!readOnly)
                options << QStringLiteral("rw+");
        } else if (kind == QLatin1String("ntfs")) {
            program = QStringLiteral("ntfs-3g");
        } else {
            // exfat-fuse, run by root, takes only a block device.
            program = QStringLiteral("mount.exfat-fuse");
            if (m_loop.isEmpty()) {
                QProcess losetup;
                losetup.start(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), m_image});
                QVERIFY(losetup.waitForFinished(10000));
                QVERIFY2(losetup.exitCode() == 0, "this machine gives the test no loop device");
                m_loop = QString::fromLocal8Bit(losetup.readAllStandardOutput().trimmed());
            }
            source = m_loop;
        }
        QCOMPARE(run(program, {QStringLiteral("-o"), options.join(QLatin1Char(',')), source, folder}), 0);
        m_mount = folder;
    }
    void unmountDrive()
    {
        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {m_mount}), 0);
        m_mount.clear();
    }
    bool haveDriveTools(const QString &kind)
    {
        const QStringList tools = kind == QLatin1String("fat")    ? QStringList{QStringLiteral("fusefat"), QStringLiteral("mkfs.fat")}
                                : kind == QLatin1String("ntfs") ? QStringList{QStringLiteral("ntfs-3g"), QStringLiteral("mkntfs")}
                                                                 : QStringList{QStringLiteral("mount.exfat-fuse"), QStringLiteral("mkfs.exfat"),
                                                                               QStringLiteral("losetup")};
        for (const QString &tool : tools)
            if (QStandardPaths::findExecutable(tool).isEmpty()
                && QStandardPaths::findExecutable(tool, {QStringLiteral("/sbin"), QStringLiteral("/usr/sbin")}).isEmpty())
                return false;
        return true;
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

    void aFullDiskTakesTheLineInTheFilesOwnBlocks_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("saved");
        QTest::newRow("the file there: the new line goes over the old one")
            << std::optional<QByteArray>(storedNt) << VersionSetting::win9x << true;
        QTest::newRow("a longer line still fits the block the file has")
            << std::optional<QByteArray>(stored9x) << VersionSetting::winNt << true;
        QTest::newRow("no file: nothing is made, and the player is told the drive is full")
            << std::optional<QByteArray>() << VersionSetting::win9x << false;
        QTest::newRow("an empty file has no block to write in: it stays, and the player is told the drive is full")
            << std::optional<QByteArray>("") << VersionSetting::win9x << false;
    }
    void aFullDiskTakesTheLineInTheFilesOwnBlocks()
    {
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(QString, version);
        QFETCH(bool, saved);
        if (geteuid() != 0)
            QSKIP("making a full disk needs a small mount of its own, which needs root");
        if (!mountFullDrive(before))
            QSKIP("this machine does not let a test mount a small file system");
        if (QTest::currentTestFailed())
            return;

        std::optional<PlatformError> failure;
        try {
            VersionSetting::write(t->directory(), version);
        } catch (const PlatformError &error) {
            failure = error;
        }
        QCOMPARE(!failure, saved);
        if (failure)
            QCOMPARE(failure->reason(), Expected::driveFull);
        const QByteArray line = version.toLatin1() + "\r\n";
        QCOMPARE(t->settingsBytes(), saved ? std::optional<QByteArray>(line) : before);
        QStringList left{QStringLiteral("filler")};
        if (before)
            left << QStringLiteral("winver.zlk");
        QCOMPARE(QDir(t->directory()).entryList(QDir::Files | QDir::Hidden, QDir::Name), left);
        QVERIFY(!QFile::exists(t->playersCopy()));
    }

    void aFullDriveOnTheFirstRunSaysSoAndKeepsTheSelectionOpen()
    {
        if (geteuid() != 0)
            QSKIP("making a full disk needs a small mount of its own, which needs root");
        if (!mountFullDrive(std::nullopt))
            QSKIP("this machine does not let a test mount a small file system");
        if (QTest::currentTestFailed())
            return;
        t->start();
        QWidget *selection = t->loaded(WindowNames::selection);
        QVERIFY(selection && selection->isVisible());
        t->messages.shown.clear();
        control<QRadioButton>(selection, "Option2")->click();

        control<QPushButton>(selection, "Command1")->click();

        QCOMPARE(t->messages.texts(), QStringList{Expected::reinstall + QLatin1Char('\n') + Expected::driveFull});
        QCOMPARE(visibleWindows(), QStringLiteral("selectwinver"));
        QVERIFY(!t->settingsBytes());
        QVERIFY(!QFile::exists(t->playersCopy()));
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
        QTest::addColumn<int>("status");          // the writer's: 0 saved, 1 a reported failure, -1 killed
        const QString kill = QStringLiteral("signal=KILL"), fail = QStringLiteral("error=EIO");
        const QString sync = QStringLiteral("fsync"), rename = QStringLiteral("/^rename(at2?)?$"); // as this system has it
        const QString cut = QStringLiteral("ftruncate");
        QTest::newRow("killed before its sync, the old file stays") << false << sync << kill << storedNt << storedNt << -1;
        QTest::newRow("killed before its rename, the old file stays") << false << rename << kill << storedNt << storedNt << -1;
        QTest::newRow("a failed sync is reported and the old file stays") << false << sync << fail << storedNt << storedNt << 1;
        QTest::newRow("a failed rename is reported and the old file stays") << false << rename << fail << storedNt << storedNt << 1;
        QTest::newRow("a sync that finds the drive full: the line goes over the old one in place")
            << false << sync << QStringLiteral("error=ENOSPC:when=1") << storedNt << stored9x << 0;
        QTest::newRow("a sync over the user's disk quota: the line goes over the old one in place")
            << false << sync << QStringLiteral("error=EDQUOT:when=1") << storedNt << stored9x << 0;
        QTest::newRow("a rename the folder refuses alone: the line goes over the old one in place")
            << false << rename << QStringLiteral("error=EPERM") << storedNt << stored9x << 0;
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
            refuseNewFilesToNobody();
            if (QTest::currentTestFailed())
                return;
            writer = nobody() + writer;
        }
        QTemporaryDir logs;
        const QString log = logs.filePath(QStringLiteral("strace.log"));
        const QStringList strace{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log,
                                 QStringLiteral("-e"), QStringLiteral("trace=") + syscalls,
                                 QStringLiteral("-e"), QStringLiteral("inject=%1:%2").arg(syscalls, injection)};

        QCOMPARE(QProcess::execute(QStringLiteral("strace"), strace + writer), status);
        const QByteArray traced = contentOf(log);
        QVERIFY2(traced.contains(status == -1 ? "+++ killed by SIGKILL +++" : "(INJECTED"), "strace did not stop the writer there");

        QCOMPARE(contentOf(t->settingsPath()), after);
        // The padding reads as nothing: the player finds the new choice.
        if (inPlace && status == -1)
            QCOMPARE(VersionSetting::read(t->directory()), VersionSetting::win9x);
        // A save that ended, saved or failed, leaves nothing beside the file.
        if (status != -1)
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

        // Once the folder takes the save again, the copy's choice goes back into the folder's own
        // file, and later saves write that file.
        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {game}), 0);
        m_mount.clear();
        QCOMPARE(readOrNothing(game), VersionSetting::winNt);
        QCOMPARE(contentOf(game + QStringLiteral("/winver.zlk")), storedNt);
        QVERIFY(!QFile::exists(t->playersCopy()));
        QVERIFY_THROWS_NO_EXCEPTION(VersionSetting::write(game, VersionSetting::win9x));
        QCOMPARE(contentOf(game + QStringLiteral("/winver.zlk")), stored9x);
        QVERIFY(!QFile::exists(t->playersCopy()));
        QCOMPARE(readOrNothing(game), VersionSetting::win9x);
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

    void aSavedChoiceIsOnTheDiskWhenTheSaveEnds_data()
    {
        QTest::addColumn<bool>("inPlace"); // the folder refuses new files, the file may be written
        QTest::newRow("renamed over the old file: the folder is synced after the rename") << false;
        QTest::newRow("written in place: the file is synced after its cut") << true;
    }
    void aSavedChoiceIsOnTheDiskWhenTheSaveEnds()
    {
        QFETCH(bool, inPlace);
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace, which watches the writer's syncs, is not installed");
        t->writeSettings(storedNt + "more\r\n");
        QStringList writer{QStringLiteral(SETTINGWRITER_BINARY), t->directory(), QStringLiteral("1"), VersionSetting::win9x};
        if (inPlace) {
            if (geteuid() != 0)
                QSKIP("dropping the writer to an ordinary user needs root");
            refuseNewFilesToNobody();
            if (QTest::currentTestFailed())
                return;
            writer = nobody() + writer;
        }
        QTemporaryDir logs;
        const QString log = logs.filePath(QStringLiteral("strace.log"));
        QCOMPARE(QProcess::execute(QStringLiteral("strace"),
                                   QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"), QStringLiteral("-o"), log,
                                               QStringLiteral("-e"), QStringLiteral("trace=fsync,fdatasync,ftruncate,/^rename(at2?)?$")}
                                       + writer),
                 0);
        QCOMPARE(contentOf(t->settingsPath()), stored9x);

        // strace names each descriptor by its path, links resolved.
        const QString folder = QFileInfo(t->directory()).canonicalFilePath();
        const QString synced = inPlace ? folder + QStringLiteral("/winver.zlk") : folder;
        const QRegularExpression last(inPlace ? QStringLiteral("^\\d+ +ftruncate\\(\\d+<[^>]*/winver\\.zlk>, \\d+\\) = 0")
                                              : QStringLiteral("^\\d+ +rename(at2?)?\\(.*/winver\\.zlk\"(, \\d+)?\\) = 0"));
        const QRegularExpression sync(QStringLiteral("^\\d+ +f(data)?sync\\(\\d+<%1>\\) = 0").arg(QRegularExpression::escape(synced)));
        const QStringList lines = QString::fromUtf8(contentOf(log)).split(QLatin1Char('\n'));
        qsizetype step = -1;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (last.match(lines[i]).hasMatch())
                step = i;
        QVERIFY2(step >= 0, "the writer's last step is not in strace's log");
        QVERIFY2(std::any_of(lines.cbegin() + step + 1, lines.cend(), [&](const QString &line) { return sync.match(line).hasMatch(); }),
                 qPrintable(QStringLiteral("%1 is not synced after the save's last step:\n").arg(synced) + lines.mid(step).join(QLatin1Char('\n'))));
    }

    void aSharedFolderThatRefusesTheRenameAloneGetsTheLineInPlace()
    {
        // A sticky folder every user may write to, holding another user's file that anyone may
        // write: a new file can be made beside it, but not renamed over it.
        if (geteuid() != 0)
            QSKIP("another user's file and a writer dropped to an ordinary user need root");
        const QString shared = t->directory() + QStringLiteral("/shared");
        QVERIFY(QDir().mkdir(shared));
        QVERIFY(::chmod(QFile::encodeName(t->directory()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        const QString file = VersionSetting::path(shared);
        const QByteArray fileName = QFile::encodeName(file);
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(storedNt + "more\r\n") > 0);
        old.close();
        QVERIFY(::chown(fileName.constData(), 65533, 65533) == 0 && ::chmod(fileName.constData(), 0666) == 0);
        QVERIFY2(asNobody({QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("touch \"$1/p\" && mv -f \"$1/p\" \"$1/winver.zlk\" 2>/dev/null"), QStringLiteral("sh"), shared}) != 0,
                 "the folder lets the ordinary user rename over another user's file");
        QFile::remove(shared + QStringLiteral("/p"));

        QCOMPARE(asNobody({QStringLiteral(SETTINGWRITER_BINARY), shared, QStringLiteral("1"), VersionSetting::win9x}), 0);
        QCOMPARE(contentOf(file), stored9x);
        struct stat after;
        QVERIFY(::stat(fileName.constData(), &after) == 0);
        QCOMPARE(after.st_uid, uid_t(65533));
        QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("winver.zlk")});
    }

    void aLeftoverOnADriveWithoutOwnersGoesAtTheNextSave_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FAT through fusefat") << QStringLiteral("fat");
        QTest::newRow("NTFS through ntfs-3g") << QStringLiteral("ntfs");
        QTest::newRow("exFAT through exfat-fuse") << QStringLiteral("exfat");
    }
    void aLeftoverOnADriveWithoutOwnersGoesAtTheNextSave()
    {
        QFETCH(QString, kind);
        if (geteuid() != 0 || !haveDriveTools(kind))
            QSKIP("a drive without owners needs root and its FUSE server and mkfs");
        QVERIFY(::chmod(QFile::encodeName(t->directory()).constData(), 0755) == 0);
        const QString game = t->directory() + QStringLiteral("/drive");
        QVERIFY(QDir().mkdir(game));
        makeDrive(kind);
        if (QTest::currentTestFailed())
            return;
        mountDrive(kind, game);
        if (QTest::currentTestFailed())
            return;
        QFile old(VersionSetting::path(game));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(storedNt) == storedNt.size());
        old.close();
        // What a save killed part-way left, as the player made it: the drive shows it as root's.
        const QString leftover = game + QStringLiteral("/.winver.zlk~zelk-orvalet-save-0123456789abcdef");
        QVERIFY(QFile(leftover).open(QIODevice::WriteOnly));
        struct stat left;
        QVERIFY(::stat(QFile::encodeName(leftover).constData(), &left) == 0);
        QVERIFY2(left.st_uid != 65534, "the drive keeps owners");

        QCOMPARE(asNobody({QStringLiteral(SETTINGWRITER_BINARY), game, QStringLiteral("1"), VersionSetting::win9x}), 0);
        QCOMPARE(QDir(game).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("winver.zlk")});
        QCOMPARE(contentOf(VersionSetting::path(game)), stored9x);
        unmountDrive();
    }

    void aDualBootDriveGetsTheChoiceBackOnceWritable_data()
    {
        QTest::addColumn<bool>("windowsSavedSince"); // the Windows launcher saved on the drive after the copy was made
        QTest::addColumn<QString>("read");           // what the first start on the writable drive reads
        QTest::newRow("the copy is newer: its choice goes into the drive's file, and the copy goes")
            << false << VersionSetting::win9x;
        QTest::newRow("the drive's file is newer: it stands, and the copy goes") << true << VersionSetting::winNt;
    }
    void aDualBootDriveGetsTheChoiceBackOnceWritable()
    {
        QFETCH(bool, windowsSavedSince);
        QFETCH(QString, read);
        if (geteuid() != 0 || !haveDriveTools(QStringLiteral("ntfs")))
            QSKIP("an NTFS drive needs root, ntfs-3g and mkntfs");
        const QString game = t->directory() + QStringLiteral("/drive"), file = VersionSetting::path(game);
        QVERIFY(QDir().mkdir(game));
        const QString copy = t->playersPlace() + QStringLiteral("/zelk-orvalet") + QFileInfo(game).canonicalFilePath()
            + QStringLiteral("/winver.zlk");
        makeDrive(QStringLiteral("ntfs"));
        if (QTest::currentTestFailed())
            return;
        const auto windowsSaves = [&](const QByteArray &line) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(line) == line.size());
        };
        mountDrive(QStringLiteral("ntfs"), game);
        windowsSaves(storedNt);
        unmountDrive();
        // Windows hibernates: Linux finds the drive read-only, and the player switches.
        mountDrive(QStringLiteral("ntfs"), game, true);
        QVERIFY2(!QFile(game + QStringLiteral("/probe")).open(QIODevice::WriteOnly), "the drive takes new files");
        QVERIFY_THROWS_NO_EXCEPTION(VersionSetting::write(game, VersionSetting::win9x));
        QCOMPARE(contentOf(copy), stored9x);
        QCOMPARE(readOrNothing(game), VersionSetting::win9x);
        unmountDrive();
        mountDrive(QStringLiteral("ntfs"), game);
        if (windowsSavedSince) {
            // Well after the copy, whatever the clocks' grain.
            const timespec past[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), past, 0) == 0);
            windowsSaves(storedNt);
        }

        QCOMPARE(readOrNothing(game), read);
        QCOMPARE(contentOf(file), read.toLatin1() + "\r\n");
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(QDir(t->playersPlace()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // Later switches change the drive's file, which the Windows launcher reads.
        const QString other = read == VersionSetting::win9x ? VersionSetting::winNt : VersionSetting::win9x;
        QVERIFY_THROWS_NO_EXCEPTION(VersionSetting::write(game, other));
        QCOMPARE(contentOf(file), other.toLatin1() + "\r\n");
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(QDir(game).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("winver.zlk")});
        unmountDrive();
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
