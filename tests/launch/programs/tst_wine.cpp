// Windows programs on Linux: the `wine start` command the launcher builds, the prefix it
// picks, and how a start is watched, against a stand-in for Wine (the real Wine runs in
// tst_wineroad).
#include "launch/programs/childwatcher.h"
#include "launch/programs/winecommand.h"
#include "launch/programs/wineinstall.h"
#include "launch/programs/wineprefix.h"
#include "launch/programs/winestarts.h"
#include "support/expectedtexts.h"
#include "support/hostbits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QDateTime>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using Entries = QByteArrayList;

// A folder that Wine would take for a prefix.
void makePrefix(const QString &folder)
{
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/drive_c")));
    QFile reg(folder + QStringLiteral("/system.reg"));
    QVERIFY(reg.open(QIODevice::WriteOnly));
}

QByteArray bytes(const QString &path) { return QFile::encodeName(path); }

// The test's own environment with `changes` made to it: a null value unsets the name.
QByteArrayList launcherEnvironment(const QList<QPair<QByteArray, QByteArray>> &changes)
{
    QByteArrayList environment;
    for (const QString &entry : QProcessEnvironment::systemEnvironment().toStringList())
        environment << QFile::encodeName(entry);
    for (const auto &[name, value] : changes) {
        environment.removeIf([&](const QByteArray &entry) { return entry.startsWith(name + '='); });
        if (!value.isNull())
            environment << name + '=' + value;
    }
    return environment;
}

// The entries of NAME, as NAME=value.
QByteArrayList entriesOf(const QByteArrayList &environment, const QByteArray &name)
{
    QByteArrayList found;
    for (const QByteArray &entry : environment) {
        if (entry.startsWith(name + '='))
            found << entry;
    }
    return found;
}

// Gone, or a zombie that whatever adopted it has yet to reap.
bool hasEnded(const QByteArray &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// The tests of a 32-bit program's start stand for a kernel that runs 32-bit programs, whatever
// the kernel they run on; the one that runs none is a case of its own.
void onAKernelThatRuns32BitPrograms(WineStarts &starts)
{
    starts.setKernelRuns32Bit([] { return true; });
}

QMap<QByteArray, QByteArrayList> readLog(const QString &path)
{
    QMap<QByteArray, QByteArrayList> fields;
    QFile log(path);
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : log.readAll().split('\n')) {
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
    QByteArray m_home;
    QByteArrayList m_renamed; // folders place() renamed to a name that is not UTF-8

    // `path` as it is after place() renamed its folders.
    QByteArray renamed(QByteArray path) const
    {
        for (const QByteArray &folder : m_renamed) {
            if (path.startsWith(folder + '/'))
                path.insert(folder.size(), "\xe9");
        }
        return path;
    }

    // A file under the scratch folder, "path=kind": an ELF program of either class, a script,
    // a plain file, or a link ("link:TARGET"); "folder=notutf8" renames a folder placed before
    // to a name that is not UTF-8 (its own with a Latin-1 byte after it), see renamed().
    void place(const QString &entry)
    {
        const QString path = m_dir->filePath(entry.section(QLatin1Char('='), 0, 0));
        const QString kind = entry.section(QLatin1Char('='), 1);
        if (kind == QLatin1String("notutf8")) {
            QCOMPARE(::rename(bytes(path).constData(), (bytes(path) + "\xe9").constData()), 0);
            m_renamed << bytes(path);
            return;
        }
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (kind.startsWith(QLatin1String("link:"))) {
            QVERIFY(QFile::link(kind.mid(5), path));
            return;
        }
        if (kind == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("MZ");
            return;
        }
        QByteArray content = kind == QLatin1String("script") ? QByteArray("#!/bin/sh\nexit 0\n")
                                                             : QByteArray("\x7f" "ELF") + char(kind == QLatin1String("elf32") ? 1 : 2);
        writeScript(path, content);
    }
    static void writeScript(const QString &path, const QByteArray &content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.startsWith("\x7f") || content.startsWith("#!") ? content : "#!/bin/sh\n" + content);
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser));
    }

private slots:
    // Each test starts from a scratch folder holding an empty game folder whose name has
    // blanks and letters outside ASCII, and a home whose default prefix Wine has set up.
    void init()
    {
        m_dir.emplace();
        m_game = m_dir->path() + QStringLiteral("/Zelk MP \u00e4\u65e5");
        QVERIFY(QDir().mkpath(m_game + QStringLiteral("/Orvalet")));
        m_home = qgetenv("HOME");
        const QString home = m_dir->filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.wine")));
        for (const char *file : {"/.wine/.update-timestamp", "/.wine/system.reg"}) {
            QFile made(home + QLatin1String(file));
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        qputenv("HOME", bytes(home));
    }
    void cleanup()
    {
        qputenv("HOME", m_home);
        // Named back: QTemporaryDir cannot remove a folder whose name Qt cannot decode.
        for (const QByteArray &folder : std::as_const(m_renamed))
            ::rename((folder + "\xe9").constData(), folder.constData());
        m_renamed.clear();
        m_dir.reset();
    }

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

        const Wine::Command command = Wine::commandFor(program, environment, Wine::prefixOf(bytes(m_game)));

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
        const Wine::Command command =
            Wine::commandFor("/games/" + folder + "/VEVEDA.exe", environment, Wine::prefixOf("/games/" + folder));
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
        QTest::addColumn<QString>("program");     // under the game folder; from "/": under the scratch folder
        QTest::addColumn<Entries>("environment");
        QTest::addColumn<QString>("expected");    // the WINEPREFIX entry, "$P" for the prefix; empty: none
        const Entries none;
        QTest::newRow("a game outside any prefix uses Wine's default")
            << QString() << QStringLiteral("VEVEDA.exe") << none << QString();
        QTest::newRow("a game inside a prefix runs in it")
            << QStringLiteral("pfx") << QStringLiteral("VEVEDA.exe") << none << QStringLiteral("WINEPREFIX=$P");
        QTest::newRow("its minimizer finds the same prefix")
            << QStringLiteral("pfx") << QStringLiteral("Orvalet/DATA_1.zlk") << none << QStringLiteral("WINEPREFIX=$P");
        QTest::newRow("a minimizer whose Orvalet/ is a link out of the prefix runs in the game's")
            << QStringLiteral("pfx") << QStringLiteral("/elsewhere/Orvalet/DATA_1.zlk") << none << QStringLiteral("WINEPREFIX=$P");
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

        // A program path from the root lies under the scratch folder, where a link out of the game
        // folder leads.
        const QString path = program.startsWith(QLatin1Char('/')) ? m_dir->path() + program : game + QLatin1Char('/') + program;
        const Wine::Command command = Wine::commandFor(bytes(path), environment, Wine::prefixOf(bytes(game)));

        const QByteArrayList prefixes = entriesOf(command.environment, "WINEPREFIX");
        QCOMPARE(prefixes, expected.isEmpty() ? QByteArrayList() : QByteArrayList{bytes(expected)});
    }

    void thePrefixIsWinePrefixElseTheHomesOwn_data()
    {
        QTest::addColumn<Entries>("environment");
        QTest::addColumn<QByteArray>("prefix"); // "~": the password database's home for this user
        QTest::newRow("the player's WINEPREFIX")
            << Entries{"WINEPREFIX=/games/pfx", "HOME=/home/p"} << QByteArray("/games/pfx");
        QTest::newRow("an empty WINEPREFIX: .wine in HOME") << Entries{"WINEPREFIX=", "HOME=/home/p"} << QByteArray("/home/p/.wine");
        QTest::newRow("no HOME, as under env -i or a service: the database's home, where Wine looks")
            << Entries{"PATH=/usr/bin"} << QByteArray("~/.wine");
        QTest::newRow("an empty HOME: the same") << Entries{"HOME="} << QByteArray("~/.wine");
    }
    void thePrefixIsWinePrefixElseTheHomesOwn()
    {
        QFETCH(Entries, environment);
        QFETCH(QByteArray, prefix);
        const passwd *entry = ::getpwuid(::getuid());
        QVERIFY2(entry && entry->pw_dir && *entry->pw_dir, "this user has no home in the password database");
        prefix.replace("~", entry->pw_dir);
        QCOMPARE(Wine::prefixIn(environment), prefix);
    }

    void aPrefixOfAnotherUserIsNotTaken()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, to give the prefix to another user");
        const QString prefix = m_dir->path() + QStringLiteral("/theirs");
        makePrefix(prefix);
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/drive_c/Zelk")));
        QCOMPARE(Wine::prefixOf(bytes(prefix + QStringLiteral("/drive_c/Zelk"))), bytes(prefix));
        QCOMPARE(::chown(bytes(prefix).constData(), 65534, 65534), 0);
        QCOMPARE(Wine::prefixOf(bytes(prefix + QStringLiteral("/drive_c/Zelk"))), QByteArray());
    }

    void aSetUpIsSeenToBeginByThePrefixStamp_data()
    {
        QTest::addColumn<bool>("before");   // a stamp in the prefix before
        QTest::addColumn<QString>("change"); // what then happens to it
        QTest::addColumn<bool>("begun");
        QTest::newRow("no stamp before or after") << false << "nothing" << false;
        QTest::newRow("a stamp written where there was none") << false << "written" << true;
        QTest::newRow("the stamp as it was") << true << "nothing" << false;
        QTest::newRow("the same bytes and time in a new file, as Wine writes it")
            << true << "replaced" << true;
        QTest::newRow("its time a nanosecond on, within the same second") << true << "touched" << true;
        QTest::newRow("the stamp removed") << true << "removed" << false;
        QTest::newRow("no prefix to look in") << false << "no prefix" << false;
    }
    void aSetUpIsSeenToBeginByThePrefixStamp()
    {
        QFETCH(bool, before);
        QFETCH(QString, change);
        QFETCH(bool, begun);
        const QByteArray prefix = bytes(m_dir->filePath(QStringLiteral("prefix")));
        QVERIFY(QDir().mkpath(QFile::decodeName(prefix)));
        const QByteArray stamp = prefix + "/.update-timestamp";
        const timespec at[2] = {{1700000000, 500}, {1700000000, 500}};
        const auto write = [&at](const QByteArray &path) {
            QFile file(QFile::decodeName(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("1700000000\n");
            file.close();
            QCOMPARE(::utimensat(AT_FDCWD, path.constData(), at, 0), 0);
        };
        if (before)
            write(stamp);
        const Wine::SetUpStamp earlier = Wine::SetUpStamp::of(change == QLatin1String("no prefix") ? QByteArray() : prefix);

        if (change == QLatin1String("written")) {
            write(stamp);
        } else if (change == QLatin1String("replaced")) {
            write(stamp + ".new");
            QCOMPARE(::rename((stamp + ".new").constData(), stamp.constData()), 0);
        } else if (change == QLatin1String("touched")) {
            const timespec later[2] = {{1700000000, 501}, {1700000000, 501}};
            QCOMPARE(::utimensat(AT_FDCWD, stamp.constData(), later, 0), 0);
        } else if (change == QLatin1String("removed")) {
            QCOMPARE(::unlink(stamp.constData()), 0);
        } else if (change == QLatin1String("no prefix")) {
            write(stamp);
        }

        const QByteArray now = change == QLatin1String("no prefix") ? QByteArray() : prefix;
        QCOMPARE(Wine::SetUpStamp::of(now).changedSince(earlier), begun);
    }

    void whetherAWineRuns32BitProgramsIsToldByItsLoaders_data()
    {
        QTest::addColumn<QStringList>("files"); // under the scratch folder: "path=kind", kind elf32, elf64, script, file, link:TARGET
        QTest::addColumn<QString>("wine");
        QTest::addColumn<bool>("runs32Bit");
        QTest::newRow("a 32-bit loader")
            << QStringList{"bin/wine=elf32"} << "bin/wine" << true;
        QTest::newRow("a 64-bit loader with the 32-bit one beside it")
            << QStringList{"bin/wine64=elf64", "bin/wine=elf32"} << "bin/wine64" << true;
        // Debian 12's wine64 without wine32: its DLLs in the multiarch folders, where the i386
        // folder beside the 64-bit Unix side holds only the copy of zlib that libwine makes.
        const QStringList debian12{"lib/wine/wine64=elf64", "lib/x86_64-linux-gnu/wine/x86_64-unix/ntdll.so=file",
                                   "lib/x86_64-linux-gnu/wine/x86_64-windows/ntdll.dll=file",
                                   "lib/x86_64-linux-gnu/wine/i386-windows/zlib1.dll=file"};
        QTest::newRow("a 64-bit loader alone, without the 32-bit Windows side, as Debian 12's wine64")
            << debian12 << "lib/wine/wine64" << false;
        QTest::newRow("the same behind its script")
            << debian12 + QStringList{"bin/wine=script"} << "bin/wine" << false;
        // WoW64: the 64-bit loader runs 32-bit programs itself, with i386-windows beside x86_64-unix.
        const QStringList wow64{"x86_64-unix/ntdll.so=file", "x86_64-windows/ntdll.dll=file", "i386-windows/ntdll.dll=file"};
        const auto under = [](const QString &folder, const QStringList &files) {
            QStringList placed;
            for (const QString &file : files)
                placed << folder + file;
            return placed;
        };
        QTest::newRow("a 64-bit loader alone with the 32-bit Windows side (WoW64), as Arch's or Wine 11's bin/wine")
            << QStringList{"bin/wine=elf64"} + under("lib/wine/", wow64) << "bin/wine" << true;
        QTest::newRow("Debian's WoW64 loader among its DLLs")
            << QStringList{"lib/x86_64-linux-gnu/wine/wine=elf64"} + under("lib/x86_64-linux-gnu/wine/", wow64)
            << "lib/x86_64-linux-gnu/wine/wine" << true;
        QTest::newRow("Debian's WoW64 wrapper scripts in front of it")
            << QStringList{"bin/wine-stable=script", "bin/wine=link:wine-stable", "lib/x86_64-linux-gnu/wine/wine=elf64"}
                   + under("lib/x86_64-linux-gnu/wine/", wow64)
            << "bin/wine" << true;
        QTest::newRow("the same wrappers in front of a 64-bit Wine without the 32-bit Windows side")
            << QStringList{"bin/wine-stable=script", "bin/wine=link:wine-stable", "lib/x86_64-linux-gnu/wine/wine=elf64",
                           "lib/x86_64-linux-gnu/wine/x86_64-unix/ntdll.so=file"}
            << "bin/wine" << false;
        QTest::newRow("an i386-windows folder that is not beside the loader's 64-bit Unix side")
            << QStringList{"bin/wine=elf64", "lib/wine/x86_64-unix/ntdll.so=file", "lib/i386-linux-gnu/wine/i386-windows/ntdll.dll=file"}
            << "bin/wine" << false;
        QTest::newRow("a 64-bit loader whose 32-bit one is no program")
            << QStringList{"bin/wine64=elf64", "bin/wine=link:/dev/null"} << "bin/wine64" << false;
        QTest::newRow("a link to a 64-bit loader, judged where the loader lies")
            << QStringList{"opt/bin/wine64=elf64", "opt/bin/wine=elf32", "bin/wine=link:../opt/bin/wine64"}
            << "bin/wine" << true;
        QTest::newRow("a script in front of an installed Wine with its 32-bit part")
            << QStringList{"bin/wine=script", "lib/wine/wine64=elf64", "lib/wine/wine=elf32"} << "bin/wine" << true;
        QTest::newRow("a script in front of an installed Wine without it")
            << QStringList{"bin/wine=script", "lib/wine/wine64=elf64"} << "bin/wine" << false;
        QTest::newRow("a script of the player's own is trusted")
            << QStringList{"bin/my-wine=script"} << "bin/my-wine" << true;
        QTest::newRow("no Wine at all")
            << QStringList{} << "bin/wine" << false;
        QTest::newRow("a 32-bit loader under a folder whose name is not UTF-8")
            << QStringList{"opt/wine/bin/wine=elf32", "opt=notutf8"} << "opt/wine/bin/wine" << true;
        QTest::newRow("a script in front of an installed Wine with its 32-bit part, under such a folder")
            << QStringList{"opt/bin/wine=script", "opt/lib/wine/wine64=elf64", "opt/lib/wine/wine=elf32", "opt=notutf8"}
            << "opt/bin/wine" << true;
    }
    void whetherAWineRuns32BitProgramsIsToldByItsLoaders()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, wine);
        QFETCH(bool, runs32Bit);
        for (const QString &file : files)
            place(file);
        QCOMPARE(Wine::runs32BitPrograms(renamed(bytes(m_dir->filePath(wine)))), runs32Bit);
    }

    void theWineInfIsThatOfTheInstallTheWineLiesIn_data()
    {
        QTest::addColumn<QStringList>("files"); // as for the loaders above
        QTest::addColumn<QString>("wine");
        QTest::addColumn<QString>("inf");       // empty: none
        QTest::newRow("an installed Wine's script in bin/")
            << QStringList{"bin/wine=script", "share/wine/wine.inf=file"} << "bin/wine" << "share/wine/wine.inf";
        QTest::newRow("its loader in lib/wine/")
            << QStringList{"lib/wine/wine64=elf64", "share/wine/wine.inf=file"} << "lib/wine/wine64" << "share/wine/wine.inf";
        QTest::newRow("Debian's loader among its DLLs")
            << QStringList{"lib/x86_64-linux-gnu/wine/wine=elf64", "share/wine/wine.inf=file"}
            << "lib/x86_64-linux-gnu/wine/wine" << "share/wine/wine.inf";
        QTest::newRow("a build tree's, in loader/")
            << QStringList{"build/wine=elf64", "build/loader/wine.inf=file"} << "build/wine" << "build/loader/wine.inf";
        QTest::newRow("through a link, that of the install the loader lies in")
            << QStringList{"opt/wine/bin/wine=elf64", "opt/wine/share/wine/wine.inf=file", "bin/wine=link:../opt/wine/bin/wine",
                           "share/wine/wine.inf=file"}
            << "bin/wine" << "opt/wine/share/wine/wine.inf";
        QTest::newRow("a script of the player's own, with none near it")
            << QStringList{"a/b/c/d/my-wine=script"} << "a/b/c/d/my-wine" << QString();
        QTest::newRow("a folder of that name is none")
            << QStringList{"a/b/bin/wine=script", "a/b/share/wine/wine.inf/readme=file"} << "a/b/bin/wine" << QString();
    }
    void theWineInfIsThatOfTheInstallTheWineLiesIn()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, wine);
        QFETCH(QString, inf);
        for (const QString &file : files)
            place(file);
        const QByteArray found = Wine::wineInfOf(bytes(m_dir->filePath(wine)));
        QCOMPARE(QFile::decodeName(found), inf.isEmpty() ? QString() : QFileInfo(m_dir->filePath(inf)).canonicalFilePath());
    }

    void aChildIsWatchedUntilItEndsOrMeetsItsDeadline_data()
    {
        QTest::addColumn<QByteArray>("script"); // for /bin/sh; $1: a file to note its pid and its own child's in
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<bool>("kill");         // at the deadline
        QTest::addColumn<int>("spare");         // asked at it: 0 not, -1 refuses, else grants that many ms in all
        QTest::addColumn<QStringList>("told");  // "spared", then the outcome
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<bool>("left");         // the child and its own still run after the outcome
        const QByteArray waits("echo $$ >\"$1\"; sleep 60 & echo $! >>\"$1\"; echo waiting >&2; wait");
        QTest::newRow("a child that returns 0")
            << QByteArray("exit 0") << 5000 << true << 0 << QStringList{"returned 0"} << QByteArray() << false;
        QTest::newRow("one that fails, with what it printed")
            << QByteArray("echo 'it failed' >&2; exit 3") << 5000 << true << 0 << QStringList{"returned 3"}
            << QByteArray("it failed\n") << false;
        QTest::newRow("one ended by a signal")
            << QByteArray("kill -KILL $$") << 5000 << true << 0 << QStringList{"signalled 9"} << QByteArray() << false;
        QTest::newRow("a flood on standard error: its beginning kept, the child never held up")
            << QByteArray("head -c 1048576 /dev/zero | tr '\\0' x >&2") << 5000 << true << 0 << QStringList{"returned 0"}
            << QByteArray(ChildWatcher::keptBytes, 'x') << false;
        QTest::newRow("past its deadline: killed with what it started")
            << waits << 1000 << true << 0 << QStringList{"timed out"} << QByteArray("waiting\n") << false;
        QTest::newRow("past its deadline, to be left: left running")
            << waits << 1000 << false << 0 << QStringList{"timed out"} << QByteArray("waiting\n") << true;
        QTest::newRow("not spared at its deadline: killed")
            << waits << 1000 << true << -1 << QStringList{"timed out"} << QByteArray("waiting\n") << false;
        QTest::newRow("spared at its deadline: left until the later one, then left running")
            << waits << 1000 << true << 1800 << QStringList{"spared", "timed out, spared"} << QByteArray("waiting\n") << true;
        QTest::newRow("spared, and returning before the later deadline")
            << QByteArray("sleep 0.6") << 200 << true << 5000 << QStringList{"spared", "returned 0"} << QByteArray() << false;
    }
    void aChildIsWatchedUntilItEndsOrMeetsItsDeadline()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, deadlineMs);
        QFETCH(bool, kill);
        QFETCH(int, spare);
        QFETCH(QStringList, told);
        QFETCH(QByteArray, printed);
        QFETCH(bool, left);
        const QByteArray pids = bytes(m_dir->filePath(QStringLiteral("pids")));
        SpawnRequest request;
        request.argv = {"/bin/sh", "-c", script, "sh", pids};
        request.folder = bytes(m_dir->path());
        request.flags = SpawnRequest::Flag::ResetSignalHandlers | SpawnRequest::Flag::CloseFileDescriptors
                      | SpawnRequest::Flag::CreateNewSession | SpawnRequest::Flag::StandardInputFromNull
                      | SpawnRequest::Flag::StandardOutputToNull;
        ChildWatcher::Deadline deadline;
        deadline.ms = deadlineMs;
        deadline.kill = kill;
        QStringList seen;
        if (spare) {
            deadline.spare = [spare] { return spare > 0; };
            deadline.sparedMs = spare;
            deadline.spared = [&seen] { seen << QStringLiteral("spared"); };
        }
        std::optional<ChildWatcher::Outcome> outcome;
        QObject parent;
        const int error = ChildWatcher::spawn(request, deadline, [&](const ChildWatcher::Outcome &ended) {
            using How = ChildWatcher::Outcome::How;
            seen << (ended.how == How::Returned    ? QStringLiteral("returned %1").arg(ended.number)
                     : ended.how == How::Signalled ? QStringLiteral("signalled %1").arg(ended.number)
                     : ended.how == How::TimedOut  ? QString::fromLatin1(ended.spared ? "timed out, spared" : "timed out")
                                                   : QStringLiteral("lost"));
            outcome = ended;
        }, &parent);
        QCOMPARE(error, 0);
        QVERIFY2(seen.isEmpty(), "told before the event loop ran");

        QTRY_VERIFY_WITH_TIMEOUT(outcome, 10000);
        QTest::qWait(200); // nothing more is told
        QCOMPARE(seen, told);
        QCOMPARE(outcome->printed, printed);
        QFile file(QFile::decodeName(pids));
        if (!file.open(QIODevice::ReadOnly))
            return; // a child that noted nothing
        const QByteArrayList noted = file.readAll().trimmed().split('\n');
        const auto cleanUp = qScopeGuard([&noted] {
            ::kill(-noted.first().toInt(), SIGKILL);
        });
        for (const QByteArray &pid : noted)
            QTRY_COMPARE(hasEnded(pid), !left);
        if (left) {
            ::kill(-noted.first().toInt(), SIGKILL);
            QTRY_VERIFY(hasEnded(noted.first()));
            QTRY_VERIFY(!QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(noted.first())));
        }
    }

    void aStartHasStartedOnceWineStartReturnsZero_data()
    {
        QTest::addColumn<QByteArray>("does");   // what the stand-in for Wine does
        QTest::addColumn<QString>("wine");      // which Wine: plain, wrapper, no32bit, with32bit
        QTest::addColumn<bool>("bits32");
        QTest::addColumn<bool>("running");      // reported running
        QTest::addColumn<QString>("reason");    // empty: no failure follows
        QTest::addColumn<QByteArray>("prefix"); // the WINEPREFIX Wine ran with; null: not run at all
        QTest::addColumn<bool>("already");      // a program of the same name runs before the start
        const QString noWine32 = Expected::no32BitWine(QStringLiteral("Probe.exe"));
        QTest::newRow("wine start returns 0: the program has started")
            << QByteArray("run") << "plain" << true << true << QString() << QByteArray("<unset>") << false;
        QTest::newRow("a wrapper of the player's own that picks its own prefix")
            << QByteArray("run") << "wrapper" << true << true << QString() << QByteArray("/wrapper's/prefix") << false;
        QTest::newRow("a 32-bit program and an installed Wine without its 32-bit part: never started")
            << QByteArray("run") << "no32bit" << true << false << noWine32 << QByteArray() << false;
        QTest::newRow("the same, while a program of the same name runs from an earlier start")
            << QByteArray("run") << "no32bit" << true << false << noWine32 << QByteArray() << true;
        QTest::newRow("a 64-bit program and the same Wine: started")
            << QByteArray("run") << "no32bit" << false << true << QString() << QByteArray("<unset>") << false;
        QTest::newRow("a 32-bit program and a Wine with its 32-bit part: started")
            << QByteArray("run") << "with32bit" << true << true << QString() << QByteArray("<unset>") << false;
        QTest::newRow("wine start fails")
            << QByteArray("fail") << "plain" << true << false << QStringLiteral("Wine could not start Probe.exe (status 3).")
            << QByteArray("<unset>") << false;
        QTest::newRow("wine start never returns")
            << QByteArray("hang") << "plain" << true << false
            << QStringLiteral("Wine did not start Probe.exe within 0.5 seconds.") << QByteArray("<unset>") << false;
        QTest::newRow("wine start that started a program of its own and never returns: both ended")
            << QByteArray("hangchild") << "plain" << true << false
            << QStringLiteral("Wine did not start Probe.exe within 0.5 seconds.") << QByteArray("<unset>") << false;
        QTest::newRow("a relative WINE, found from the launcher's folder")
            << QByteArray("run") << "relative" << false << true << QString() << QByteArray("<unset>") << false;
        QTest::newRow("wine found through . in PATH")
            << QByteArray("run") << "dot in PATH" << false << true << QString() << QByteArray("<unset>") << false;
        QTest::newRow("wine found through an empty entry in PATH")
            << QByteArray("run") << "empty in PATH" << false << true << QString() << QByteArray("<unset>") << false;
    }
    void aStartThatNeverReturnsIsEndedWhateverTheStampSays()
    {
        // The default prefix's stamp dated ahead of this machine's clock (a prefix copied from a
        // machine whose clock ran ahead, or on a network drive): Wine has begun no set-up, so the
        // start that hangs is ended at its limit, not waited for as a set-up.
        const QByteArray stamp = qgetenv("HOME") + "/.wine/.update-timestamp";
        timespec ahead[2];
        ::clock_gettime(CLOCK_REALTIME, &ahead[0]);
        ahead[0].tv_sec += 3600;
        ahead[1] = ahead[0];
        QVERIFY(::utimensat(AT_FDCWD, stamp.constData(), ahead, 0) == 0);
        const QString log = m_dir->path() + QStringLiteral("/wine.log");
        WineStarts starts(launcherEnvironment({{"WINE", QByteArray(FAKEWINE_SCRIPT)}, {"FAKEWINE_DOES", "hang"},
                                               {"FAKEWINE_LOG", bytes(log)}, {"WINEPREFIX", {}}}),
                          bytes(m_game), 500);
        QStringList reports;
        starts.start(m_game + QStringLiteral("/Probe.exe"), false, [&] { reports << QStringLiteral("running"); },
                     [&](const QString &why, Programs::Fault) { reports << why; });
        QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), 5000);
        QCOMPARE(reports, QStringList{QStringLiteral("Wine did not start Probe.exe within 0.5 seconds.")});
    }

    void aStartHasStartedOnceWineStartReturnsZero()
    {
        QFETCH(QByteArray, does);
        QFETCH(QString, wine);
        QFETCH(bool, bits32);
        QFETCH(bool, running);
        QFETCH(QString, reason);
        QFETCH(QByteArray, prefix);
        QFETCH(bool, already);
        QString winePath = QStringLiteral(FAKEWINE_SCRIPT);
        QList<QPair<QByteArray, QByteArray>> changes;
        // The launcher's folder, from which a relative Wine is found: not the program's.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        const auto leave = qScopeGuard([] { QDir::setCurrent(QDir::tempPath()); });
        if (wine == QLatin1String("relative")) {
            writeScript(m_dir->filePath(QStringLiteral("my-wine")), "exec " FAKEWINE_SCRIPT " \"$@\"\n");
            winePath = QStringLiteral("./my-wine");
        } else if (wine.endsWith(QLatin1String("in PATH"))) {
            writeScript(m_dir->filePath(QStringLiteral("wine")), "exec " FAKEWINE_SCRIPT " \"$@\"\n");
            winePath.clear();
            changes << qMakePair(QByteArray("PATH"), QByteArray(wine.startsWith(QLatin1String("dot")) ? ".:/usr/bin:/bin" : ":/usr/bin:/bin"));
        } else if (wine == QLatin1String("wrapper")) {
            winePath = m_dir->filePath(QStringLiteral("my-wine"));
            writeScript(winePath, "export WINEPREFIX=\"/wrapper's/prefix\"\nexec " FAKEWINE_SCRIPT " \"$@\"\n");
        } else if (wine != QLatin1String("plain")) {
            // An installed Wine: its script in bin/, its loaders in lib/wine/.
            winePath = m_dir->filePath(QStringLiteral("bin/wine"));
            place(QStringLiteral("lib/wine/wine64=elf64"));
            if (wine == QLatin1String("with32bit"))
                place(QStringLiteral("lib/wine/wine=elf32"));
            writeScript(winePath, "exec " FAKEWINE_SCRIPT " \"$@\"\n");
        }
        const QString log = m_dir->path() + QStringLiteral("/wine.log");
        // A descriptor the launcher holds open without close-on-exec: no program may keep it.
        const int stray = ::open("/dev/null", O_RDONLY);
        QVERIFY(stray > 2);
        changes << qMakePair(QByteArray("WINE"), winePath.isEmpty() ? QByteArray() : bytes(winePath));
        changes += {{"FAKEWINE_DOES", does}, {"FAKEWINE_LOG", bytes(log)},
                    {"FAKEWINE_CHECK_FD", QByteArray::number(stray)}, {"WINEDEBUG", {}}, {"WINEPREFIX", {}}};
        const QByteArrayList environment = launcherEnvironment(changes);

        qint64 earlier = 0;
        if (already) {
            const QString named = m_dir->filePath(QStringLiteral("Probe.exe"));
            QVERIFY(QFile::link(QStringLiteral("/bin/sleep"), named));
            QVERIFY(QProcess::startDetached(named, {QStringLiteral("30")}, QString(), &earlier));
        }
        const auto endEarlier = qScopeGuard([earlier] {
            if (earlier)
                ::kill(pid_t(earlier), SIGTERM);
        });

        WineStarts starts(environment, bytes(m_game), 500);
        onAKernelThatRuns32BitPrograms(starts);
        QStringList reports;
        starts.start(m_game + QStringLiteral("/Probe.exe"), bits32, [&] { reports << QStringLiteral("running"); },
                     [&](const QString &why, Programs::Fault) { reports << why; });
        ::close(stray);
        if (!prefix.isNull())
            QVERIFY2(reports.isEmpty(), "reported before wine start had returned");
        QTRY_VERIFY_WITH_TIMEOUT(reports.size() == int(running) + int(!reason.isEmpty()), 5000);
        // Nothing follows a report.
        QTest::qWait(100);

        QStringList expected;
        if (running)
            expected << QStringLiteral("running");
        if (!reason.isEmpty())
            expected << reason;
        QCOMPARE(reports, expected);
        const auto fields = readLog(log);
        if (prefix.isNull()) {
            QVERIFY2(!QFile::exists(log), "Wine was run");
            return;
        }
        // Run from an argument list in the program's folder, with nothing of the launcher's.
        QCOMPARE(fields.value("cwd"), QByteArrayList{bytes(m_game)});
        QCOMPARE(fields.value("stdin"), QByteArrayList{"/dev/null"});
        QCOMPARE(fields.value("stdout"), QByteArrayList{"/dev/null"});
        QVERIFY2(fields.value("stderr").value(0).startsWith("pipe:"), fields.value("stderr").value(0).constData());
        QCOMPARE(fields.value("inherited"), QByteArrayList{"none"});
        QCOMPARE(fields.value("WINEDEBUG"), QByteArrayList{"-all"});
        QCOMPARE(fields.value("WINEPREFIX"), QByteArrayList{prefix});
        if (does.startsWith("hang")) {
            // Ended, not left behind, and with it what it had started.
            const QByteArray pid = fields.value("pid").value(0);
            QTRY_VERIFY(!QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)));
            for (const QByteArray &child : fields.value("child"))
                QTRY_VERIFY2(hasEnded(child), child.constData());
            QCOMPARE(fields.value("child").size(), does == "hangchild" ? 1 : 0);
        }
    }

    void aFirstStartHasWineSetThePrefixUpFirst_data()
    {
        QTest::addColumn<QByteArray>("stamp");    // the prefix's .update-timestamp; null: no prefix yet; "inf": wine.inf's time
        QTest::addColumn<QByteArray>("setUp");    // what Wine's set-up does (fakewine.sh)
        QTest::addColumn<QByteArray>("start");    // what `wine start` does
        QTest::addColumn<QStringList>("reports"); // "setting up", "running" or the reason, "$P" for the prefix
        QTest::addColumn<bool>("started");        // `wine start` was run
        QTest::addColumn<QString>("underWay");    // a set-up begun before: "registry" not yet written, or its
                                                  // wineboot.exe running "here" or in "another" prefix
        const QString settingUp = QStringLiteral("setting up"), running = QStringLiteral("running");
        const QByteArray run("run");
        QTest::newRow("no prefix yet: Wine sets it up first, for longer than a start may take, then the start")
            << QByteArray() << QByteArray("slow") << run << QStringList{settingUp, running} << true << QString();
        QTest::newRow("a prefix an older Wine set up: brought up to date first")
            << QByteArray("1\n") << run << run << QStringList{settingUp, running} << true << QString();
        QTest::newRow("a prefix set up by this Wine: started at once")
            << QByteArray("inf") << QByteArray("fail") << run << QStringList{running} << true << QString();
        QTest::newRow("a prefix whose updates the player turned off: started as it is")
            << QByteArray("disable\n") << QByteArray("fail") << run << QStringList{running} << true << QString();
        QTest::newRow("a set-up that fails: Wine's reason, and nothing started")
            << QByteArray() << QByteArray("fail") << run
            << QStringList{settingUp, QStringLiteral("Wine could not set up its prefix $P (status 1): wine: chdir to $P : "
                                                     "No such file or directory")}
            << false << QString();
        QTest::newRow("a set-up that outlasts the launcher's patience is left to finish, never ended")
            << QByteArray() << QByteArray("hang") << run
            << QStringList{settingUp, QStringLiteral("Wine did not finish setting up its prefix $P within 0.02 minutes.")}
            << false << QString();
        QTest::newRow("a set-up Wine begins inside the start all the same: not ended at the start's limit")
            << QByteArray("inf") << QByteArray("fail") << QByteArray("setup") << QStringList{settingUp, running} << true << QString();
        QTest::newRow("a set-up begun before and not finished, its registry not yet written: waited for as a set-up")
            << QByteArray("inf") << run << run << QStringList{settingUp, running} << true << QStringLiteral("registry");
        QTest::newRow("an update begun before whose wineboot still runs there: waited for as a set-up")
            << QByteArray("inf") << run << run << QStringList{settingUp, running} << true << QStringLiteral("here");
        QTest::newRow("a set-up running in another prefix: started at once")
            << QByteArray("inf") << QByteArray("fail") << run << QStringList{running} << true << QStringLiteral("another");
    }
    void aFirstStartHasWineSetThePrefixUpFirst()
    {
        QFETCH(QByteArray, stamp);
        QFETCH(QByteArray, setUp);
        QFETCH(QByteArray, start);
        QFETCH(QStringList, reports);
        QFETCH(bool, started);
        QFETCH(QString, underWay);
        const bool setUpFirst = stamp.isNull() || stamp == "1\n" || underWay == QLatin1String("registry")
                             || underWay == QLatin1String("here");
        // An installed Wine, whose wine.inf tells the prefixes it has set up.
        const QString wine = m_dir->filePath(QStringLiteral("bin/wine"));
        writeScript(wine, "exec " FAKEWINE_SCRIPT " \"$@\"\n");
        place(QStringLiteral("share/wine/wine.inf=file"));
        const QString prefix = m_dir->filePath(QStringLiteral("prefix"));
        if (!stamp.isNull()) {
            QVERIFY(QDir().mkpath(prefix));
            QFile file(prefix + QStringLiteral("/.update-timestamp"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (stamp == "inf")
                stamp = QByteArray::number(QFileInfo(m_dir->filePath(QStringLiteral("share/wine/wine.inf")))
                                               .lastModified().toSecsSinceEpoch()) + '\n';
            file.write(stamp);
            // The registry Wine writes once a set-up's session has ended.
            QFile registry(prefix + QStringLiteral("/system.reg"));
            QVERIFY(underWay == QLatin1String("registry") || registry.open(QIODevice::WriteOnly));
        }
        // Wine's set-up program, as its process is named, running in this prefix or another.
        qint64 setUpPid = 0;
        if (underWay == QLatin1String("here") || underWay == QLatin1String("another")) {
            const QString named = m_dir->filePath(QStringLiteral("wineboot.exe"));
            QVERIFY(QFile::link(QStringLiteral("/bin/sleep"), named));
            QProcess setUpRun;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("WINEPREFIX"), underWay == QLatin1String("here") ? prefix : m_dir->filePath(QStringLiteral("other")));
            setUpRun.setProcessEnvironment(env);
            setUpRun.setProgram(named);
            setUpRun.setArguments({QStringLiteral("30")});
            QVERIFY(setUpRun.startDetached(&setUpPid));
        }
        const auto endSetUp = qScopeGuard([setUpPid] {
            if (setUpPid)
                ::kill(pid_t(setUpPid), SIGKILL);
        });
        const QString log = m_dir->filePath(QStringLiteral("wine.log"));
        WineStarts starts(launcherEnvironment({{"WINE", bytes(wine)}, {"WINEPREFIX", bytes(prefix)},
                                               {"FAKEWINE_DOES", start}, {"FAKEWINE_BOOT_DOES", setUp},
                                               {"FAKEWINE_LOG", bytes(log)}}),
                          bytes(m_game), 500, 1200);
        onAKernelThatRuns32BitPrograms(starts);
        QStringList seen;
        QList<Programs::Fault> faults;
        starts.start(m_game + QStringLiteral("/Probe.exe"), true, [&] { seen << QStringLiteral("running"); },
                     [&](const QString &why, Programs::Fault fault) { seen << why, faults << fault; },
                     [&] { seen << QStringLiteral("setting up"); });
        reports.replaceInStrings(QStringLiteral("$P"), prefix);
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), reports.size(), 5000);
        QTest::qWait(100);
        QCOMPARE(seen, reports);
        QCOMPARE(faults, QList<Programs::Fault>(started ? 0 : 1, Programs::Fault::Wine));
        QCOMPARE(QFile::exists(log), started);
        QFile boot(log + QStringLiteral(".boot"));
        if (!setUpFirst) {
            QVERIFY2(!boot.exists(), "Wine was told to set up a prefix it would not");
            return;
        }
        QVERIFY(boot.open(QIODevice::ReadOnly));
        const QByteArray call = boot.readAll();
        QVERIFY2(call.contains("args=wineboot.exe --init WINEPREFIX=" + bytes(prefix) + '\n'), call.constData());
        if (setUp == "hang") {
            // Still setting up after the launcher gave up waiting; ended here by the test.
            const QByteArray pid = call.mid(call.indexOf("pid=") + 4).split(' ').first();
            QVERIFY(!hasEnded(pid));
            ::kill(pid.toInt(), SIGKILL);
            ::waitpid(pid.toInt(), nullptr, 0);
        }
    }

    void theGamesStartAfterTheLaunchersOwnSetUpIsNoSetUp()
    {
        // A new prefix, set up by this Wine as the minimizer starts; its registry is not written
        // until its session ends, long after the game's start.
        const QString wine = m_dir->filePath(QStringLiteral("bin/wine"));
        writeScript(wine, "exec " FAKEWINE_SCRIPT " \"$@\"\n");
        place(QStringLiteral("share/wine/wine.inf=file"));
        const QByteArray infTime = QByteArray::number(
            QFileInfo(m_dir->filePath(QStringLiteral("share/wine/wine.inf"))).lastModified().toSecsSinceEpoch());
        const QString prefix = m_dir->filePath(QStringLiteral("prefix"));
        const QString log = m_dir->filePath(QStringLiteral("wine.log"));
        WineStarts starts(launcherEnvironment({{"WINE", bytes(wine)}, {"WINEPREFIX", bytes(prefix)}, {"FAKEWINE_DOES", "run"},
                                               {"FAKEWINE_BOOT_STAMP", infTime}, {"FAKEWINE_LOG", bytes(log)}}),
                          bytes(m_game));
        onAKernelThatRuns32BitPrograms(starts);
        QStringList seen;
        for (const char *program : {"/Orvalet/DATA_2.zlk", "/VEVEDA.exe"}) {
            const qsizetype before = seen.size();
            starts.start(m_game + QLatin1String(program), true, [&] { seen << QStringLiteral("running"); },
                         [&](const QString &why, Programs::Fault) { seen << why; },
                         [&] { seen << QStringLiteral("setting up"); });
            QTRY_VERIFY_WITH_TIMEOUT(seen.size() > before && !seen.endsWith(QStringLiteral("setting up")), 5000);
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("setting up"), QStringLiteral("running"), QStringLiteral("running")}));
        QFile boot(log + QStringLiteral(".boot"));
        QVERIFY(boot.open(QIODevice::ReadOnly));
        QCOMPARE(boot.readAll().count("args=wineboot.exe"), 1);
    }

    void whatWinePrintsGivesTheReason_data()
    {
        QTest::addColumn<QByteArray>("does");
        QTest::addColumn<QByteArray>("says");  // on standard error
        QTest::addColumn<int>("flood");        // bytes printed after it
        QTest::addColumn<QString>("reason");
        const QByteArray notices("wine: created the configuration directory '/p'\n"
                                 "wine: configuration in L\"/p\" has been updated.\n");
        QTest::newRow("Wine's first line of its own after its notices of a set-up")
            << QByteArray("fail") << notices + "wine: '/p' is not owned by you\nwine: and then\n" << 0
            << QStringLiteral("Wine could not start Probe.exe (status 3): wine: '/p' is not owned by you");
        QTest::newRow("the last line where none is Wine's own")
            << QByteArray("fail") << QByteArray("it looks like wine32 is missing\n  hint  \n\n") << 0
            << QStringLiteral("Wine could not start Probe.exe (status 3): hint");
        QTest::newRow("a flood after it neither holds Wine up nor fills the box")
            << QByteArray("fail") << QByteArray("wine: could not load kernel32.dll, status c0000135\n") << 1024 * 1024
            << QStringLiteral("Wine could not start Probe.exe (status 3): wine: could not load kernel32.dll, status c0000135");
        QTest::newRow("a start past its limit, with what Wine had said by then")
            << QByteArray("hang") << QByteArray("wine: waiting\n") << 0
            << QStringLiteral("Wine did not start Probe.exe within 0.5 seconds: wine: waiting");
        QTest::newRow("nothing said: the status alone")
            << QByteArray("fail") << QByteArray() << 0 << QStringLiteral("Wine could not start Probe.exe (status 3).");
    }
    void whatWinePrintsGivesTheReason()
    {
        QFETCH(QByteArray, does);
        QFETCH(QByteArray, says);
        QFETCH(int, flood);
        QFETCH(QString, reason);
        WineStarts starts(launcherEnvironment({{"WINE", FAKEWINE_SCRIPT}, {"FAKEWINE_DOES", does},
                                               {"FAKEWINE_SAYS", says}, {"FAKEWINE_FLOOD", flood ? QByteArray::number(flood) : QByteArray()},
                                               {"FAKEWINE_LOG", bytes(m_dir->filePath(QStringLiteral("wine.log")))}}),
                          bytes(m_game), 500);
        std::optional<QString> failed;
        std::optional<Programs::Fault> fault;
        starts.start(m_game + QStringLiteral("/Probe.exe"), false, [] { QFAIL("reported running"); },
                     [&](const QString &why, Programs::Fault whose) { failed = why, fault = whose; });
        QTRY_VERIFY_WITH_TIMEOUT(failed, 5000);
        QCOMPARE(*failed, reason);
        QCOMPARE(fault, Programs::Fault::Wine);
    }

    void whatTheStartedProgramsPrintNeverFailsAndReachesThePlayerWhoAskedForIt_data()
    {
        QTest::addColumn<QByteArray>("winedebug"); // null: unset
        QTest::addColumn<QString>("launcherOutput"); // the launcher's standard streams: "files", or its
                                                     // standard error a "closed pipe" (a log gone)
        QTest::newRow("WINEDEBUG unset: nowhere, each write a success") << QByteArray() << QStringLiteral("files");
        QTest::newRow("WINEDEBUG set: onto the launcher's own standard error and output")
            << QByteArray("err+all") << QStringLiteral("files");
        QTest::newRow("WINEDEBUG set and the launcher's standard error a pipe with no reader: still a success")
            << QByteArray("err+all") << QStringLiteral("closed pipe");
    }
    void whatTheStartedProgramsPrintNeverFailsAndReachesThePlayerWhoAskedForIt()
    {
        QFETCH(QByteArray, winedebug);
        QFETCH(QString, launcherOutput);
        const QString writer = m_dir->filePath(QStringLiteral("writer.log"));
        const QString out = m_dir->filePath(QStringLiteral("launcher.out")), err = m_dir->filePath(QStringLiteral("launcher.err"));
        // The test's own standard streams stand for the launcher's, for as long as it watches.
        std::fflush(nullptr);
        int savedOut = ::dup(1), savedErr = ::dup(2);
        const auto restoreStreams = [&] {
            if (savedOut < 0)
                return;
            std::fflush(nullptr);
            ::dup2(savedOut, 1), ::dup2(savedErr, 2);
            ::close(savedOut), ::close(savedErr);
            savedOut = savedErr = -1;
        };
        const auto restore = qScopeGuard(restoreStreams);
        const int outFd = ::open(bytes(out).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(outFd, 1), ::close(outFd);
        if (launcherOutput == QLatin1String("files")) {
            const int errFd = ::open(bytes(err).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ::dup2(errFd, 2), ::close(errFd);
        } else {
            int ends[2];
            QVERIFY(::pipe(ends) == 0);
            ::dup2(ends[1], 2), ::close(ends[1]), ::close(ends[0]);
        }
        // Nothing verified until the streams are back, where the test's own report goes.
        std::optional<QString> report;
        {
            WineStarts starts(launcherEnvironment({{"WINE", FAKEWINE_SCRIPT}, {"FAKEWINE_DOES", "run"}, {"WINEDEBUG", winedebug},
                                                   {"FAKEWINE_WRITER", bytes(writer)}, {"FAKEWINE_SAYS", "wine: starting\n"},
                                                   {"FAKEWINE_LOG", bytes(m_dir->filePath(QStringLiteral("wine.log")))}}),
                              bytes(m_game));
            starts.start(m_game + QStringLiteral("/Probe.exe"), false, [&] { report = QStringLiteral("running"); },
                         [&](const QString &why, Programs::Fault) { report = why; });
            (void)QTest::qWaitFor([&] { return report.has_value(); }, 5000);
        } // as the launcher ends, soon after
        const auto written = [&] {
            QFile log(writer);
            return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        };
        (void)QTest::qWaitFor([&] { return written().contains("\ndone\n") || written().contains("failed"); }, 10000);
        QTest::qWait(300); // a write that failed ended the writer; nothing more comes
        restoreStreams();
        QCOMPARE(report, QStringLiteral("running"));

        const QByteArray log = written();
        QByteArray expected = log.left(log.indexOf('\n') + 1);
        for (int i = 0; i < 20; ++i)
            expected += "ok " + QByteArray::number(i) + '\n';
        QCOMPARE(log, expected + "done\n");
        const auto contents = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        if (launcherOutput == QLatin1String("files")) {
            const QByteArray shownErr = contents(err), shownOut = contents(out);
            QCOMPARE(shownErr.contains("wine: starting\n"), !winedebug.isNull());
            QCOMPARE(shownErr.contains("program line 19\n"), !winedebug.isNull());
            QCOMPARE(shownOut.contains("program output 19\n"), !winedebug.isNull());
        }
        // Nothing holds the pipe once the last writer has gone: the drain has ended too.
        const QByteArray pipe = log.mid(5, log.indexOf('\n') - 5);
        QVERIFY2(pipe.startsWith("pipe:"), log.constData());
        const auto holders = [&pipe] {
            int found = 0;
            for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
                for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
                    found += QFile::symLinkTarget(fds.filePath(fd)).endsWith(QString::fromLatin1(pipe));
            }
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(holders(), 0, 5000);
    }

    void theRealWineSaysWhyItCannotRunInAPrefix_data()
    {
        QTest::addColumn<QString>("prefix");  // under the scratch folder
        QTest::addColumn<QString>("reason");  // a pattern, "$P" for the prefix
        QTest::newRow("a prefix in a folder that does not exist: the set-up says so")
            << QStringLiteral("no/such/prefix")
            << QStringLiteral("^Wine could not set up its prefix $P \\(status 1\\): wine: chdir to $P ?: No such file or directory$");
        QTest::newRow("a prefix another user owns: Wine refuses it")
            << QStringLiteral("theirs")
            << QStringLiteral("^Wine could not start Probe\\.exe \\(status 1\\): wine: '$P' is not owned by you$");
        // Wine names no place there (the second: "error opening file descriptor for wineserver
        // tmpdir file"); the launcher's sentence does.
        QTest::newRow("a new prefix on a read-only drive: that drive's folder named")
            << QStringLiteral("readonly/new")
            << QStringLiteral("^Wine could not set up its prefix $P \\(status 1\\): wine: .+\\. $R lies on a read-only drive, "
                              "where Wine cannot write its prefix\\.$");
        QTest::newRow("an empty prefix folder on a read-only drive: the same, the folder named")
            << QStringLiteral("readonly/empty")
            << QStringLiteral("^Wine could not set up its prefix $P \\(status 1\\): wine: .+\\. $P lies on a read-only drive, "
                              "where Wine cannot write its prefix\\.$");
    }
    void theRealWineSaysWhyItCannotRunInAPrefix()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, reason);
        if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty())
            QSKIP("no wine in PATH");
        prefix = m_dir->filePath(prefix);
        if (prefix.endsWith(QLatin1String("theirs"))) {
            if (::geteuid() != 0)
                QSKIP("needs root, to give the prefix to another user");
            // Set up as far as the launcher can tell, so the start itself meets the refusal.
            QVERIFY(QDir().mkpath(prefix));
            QFile stamp(prefix + QStringLiteral("/.update-timestamp"));
            QVERIFY(stamp.open(QIODevice::WriteOnly));
            stamp.write("disable\n");
            stamp.close();
            QCOMPARE(::chown(bytes(prefix).constData(), 65534, 65534), 0);
        }
        const QString readOnly = m_dir->filePath(QStringLiteral("readonly"));
        bool mounted = false;
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                ::umount2(bytes(readOnly).constData(), MNT_DETACH);
        });
        if (prefix.startsWith(readOnly)) {
            if (::geteuid() != 0)
                QSKIP("needs root, for a read-only bind mount");
            // In a mount namespace of this test's own, which goes with it whatever happens.
            static const bool ownMounts = ::unshare(CLONE_NEWNS) == 0
                                       && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
            if (!ownMounts)
                QSKIP("no mount namespace of its own here (needs CAP_SYS_ADMIN)");
            QVERIFY(QDir().mkpath(readOnly + QStringLiteral("/empty")));
            QCOMPARE(::mount(bytes(readOnly).constData(), bytes(readOnly).constData(), nullptr, MS_BIND, nullptr), 0);
            mounted = true;
            QCOMPARE(::mount(nullptr, bytes(readOnly).constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
            // Not even root writes there.
            QCOMPARE(::mkdir(bytes(readOnly + QStringLiteral("/probe")).constData(), 0700), -1);
            QCOMPARE(errno, EROFS);
        }
        // Every call of the real Wine under a hard limit; the one this host runs 64-bit programs
        // with (tests/helpers/hostbits.sh).
        const QByteArray real = testWine();
        const QString wine = m_dir->filePath(QStringLiteral("limited-wine"));
        writeScript(wine, "exec timeout 20 '" + real + "' \"$@\"\n");
        WineStarts starts(launcherEnvironment({{"WINE", bytes(wine)}, {"WINEPREFIX", bytes(prefix)}, {"WINEDEBUG", {}},
                                               {"WINEDLLOVERRIDES", "winemenubuilder.exe=d"}}),
                          bytes(m_game));
        std::optional<QString> failed;
        starts.start(m_game + QStringLiteral("/Probe.exe"), false, [] { QFAIL("reported running"); },
                     [&](const QString &why, Programs::Fault) { failed = why; });
        QTRY_VERIFY_WITH_TIMEOUT(failed, 25000);
        reason.replace(QStringLiteral("$R"), QRegularExpression::escape(readOnly));
        const QRegularExpression pattern(reason.replace(QStringLiteral("$P"), QRegularExpression::escape(prefix)));
        QVERIFY2(pattern.match(*failed).hasMatch(), qPrintable(*failed));
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("no"))));
    }

    void aStartThatCannotBeMadeSaysWhy()
    {
        // One entry longer than the system passes to a program: the spawn itself fails.
        const QByteArrayList environment = launcherEnvironment(
            {{"WINE", FAKEWINE_SCRIPT}, {"ORVALET_TEST_HUGE", QByteArray(200 * 1024, 'x')}});
        std::optional<QString> failed;
        WineStarts starts(environment, bytes(m_game));
        starts.start(m_game + QStringLiteral("/Probe.exe"), false, [] { QFAIL("reported running"); },
                     [&](const QString &why, Programs::Fault) { failed = why; });
        QCOMPARE(failed, QStringLiteral("Wine could not be run for Probe.exe (%1).")
                             .arg(QString::fromLocal8Bit(std::strerror(E2BIG))));
    }

    void theArgumentsReachWineExactly()
    {
        const QString log = m_dir->path() + QStringLiteral("/wine.log");
        std::optional<QString> failed;
        WineStarts starts(launcherEnvironment({{"WINE", FAKEWINE_SCRIPT}, {"FAKEWINE_DOES", "fail"},
                                               {"FAKEWINE_LOG", bytes(log)}}),
                          bytes(m_game));
        onAKernelThatRuns32BitPrograms(starts);
        // A relative path is made absolute; a name with `$(…)`, a quote and backticks stays a name.
        const QString folder = QStringLiteral("it's $(touch x) `q`");
        QVERIFY(QDir().mkpath(m_game + QLatin1Char('/') + folder));
        QVERIFY(QDir::setCurrent(m_game));
        starts.start(folder + QStringLiteral("/DATA_2.zlk"), true, [] {}, [&](const QString &why, Programs::Fault) { failed = why; });
        QTRY_VERIFY(failed);
        QCOMPARE(readLog(log).value("arg"), (QByteArrayList{"start", "/min", "/unix",
                                                           bytes(m_game + QLatin1Char('/') + folder) + "/DATA_2.zlk"}));
        QVERIFY(!QFile::exists(m_game + QStringLiteral("/x")));
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
    }

    void aPathWineCannotPassOnIsRefusedBeforeWineRuns_data()
    {
        QTest::addColumn<QString>("folder");   // the game folder's name
        QTest::addColumn<QString>("refused");  // the character named; empty: the start goes ahead
        QTest::newRow("a double quote") << QStringLiteral("Zelk \"MP\"") << QStringLiteral("\"");
        QTest::newRow("an asterisk") << QStringLiteral("Zelk*MP") << QStringLiteral("*");
        QTest::newRow("a question mark") << QStringLiteral("Zelk MP?") << QStringLiteral("?");
        QTest::newRow("angle brackets") << QStringLiteral("<Zelk MP>") << QStringLiteral("<");
        QTest::newRow("a bar") << QStringLiteral("Zelk|MP") << QStringLiteral("|");
        QTest::newRow("a backslash") << QStringLiteral("Zelk\\MP") << QStringLiteral("\\");
        QTest::newRow("a tab, which Wine takes for an invalid name")
            << QStringLiteral("Zelk\tMP") << QStringLiteral("a control character (code 9)");
        QTest::newRow("character 1") << QStringLiteral("Zelk\x01MP") << QStringLiteral("a control character (code 1)");
        QTest::newRow("character 31") << QStringLiteral("Zelk\x1fMP") << QStringLiteral("a control character (code 31)");
        QTest::newRow("a colon, which Wine passes on") << QStringLiteral("Zelk: MP") << QString();
        QTest::newRow("&, ^, %, = and ~, which Wine passes on") << QStringLiteral("Zelk & ^MP% =~") << QString();
    }
    void aPathWineCannotPassOnIsRefusedBeforeWineRuns()
    {
        QFETCH(QString, folder);
        QFETCH(QString, refused);
        const QString game = m_dir->filePath(folder);
        QVERIFY(QDir().mkpath(game));
        const QString log = m_dir->path() + QStringLiteral("/wine.log");
        WineStarts starts(launcherEnvironment({{"WINE", FAKEWINE_SCRIPT}, {"FAKEWINE_DOES", "run"},
                                               {"FAKEWINE_LOG", bytes(log)}}),
                          bytes(game));
        onAKernelThatRuns32BitPrograms(starts);
        const QString program = game + QStringLiteral("/VEVEDA.exe");
        const std::optional<QString> checked = starts.check(program, true);
        std::optional<QString> failed;
        bool running = false;
        starts.start(program, true, [&] { running = true; }, [&](const QString &why, Programs::Fault) { failed = why; });
        if (refused.isEmpty()) {
            QCOMPARE(checked, std::nullopt);
            QTRY_VERIFY(running);
            QVERIFY(!failed);
            return;
        }
        const QString line = QStringLiteral("VEVEDA.exe cannot be started through Wine: its folder's path holds %1, "
                                            "which a Windows path cannot hold; rename the folder without it.").arg(refused);
        QCOMPARE(checked, line);
        QCOMPARE(failed, line); // at once
        QTest::qWait(100);
        QVERIFY(!running);
        QVERIFY2(!QFile::exists(log), "Wine was run");
    }

    void aKernelThatRunsNo32BitProgramsStartsNoneOfThem_data()
    {
        QTest::addColumn<QString>("wine");   // installed32: bin/wine before lib/wine/wine, a 32-bit loader;
                                             // wow64: a 64-bit loader with the 32-bit Windows side; own: a
                                             // script of the player's own; installed64: no 32-bit part
        QTest::addColumn<bool>("bits32");
        QTest::addColumn<QString>("reason"); // empty: started
        const QString kernel = Expected::no32BitKernel;
        QTest::newRow("a 32-bit program through a Wine with its 32-bit loader: refused") << "installed32" << true << kernel;
        QTest::newRow("through a WoW64 Wine, whose 32-bit side runs no more there: refused") << "wow64" << true << kernel;
        QTest::newRow("through a script of the player's own: refused") << "own" << true << kernel;
        QTest::newRow("through a Wine without its 32-bit part: that is said first")
            << "installed64" << true << Expected::no32BitWine(QStringLiteral("Probe.exe"));
        QTest::newRow("a 64-bit program: started") << "installed32" << false << QString();
    }
    void aKernelThatRunsNo32BitProgramsStartsNoneOfThem()
    {
        QFETCH(QString, wine);
        QFETCH(bool, bits32);
        QFETCH(QString, reason);
        QString winePath;
        if (wine == QLatin1String("wow64")) {
            winePath = m_dir->filePath(QStringLiteral("lib/wine/wine64"));
            for (const char *file : {"wine64=elf64", "x86_64-unix/ntdll.so=file", "i386-windows/ntdll.dll=file"})
                place(QStringLiteral("lib/wine/") + QLatin1String(file));
        } else {
            winePath = m_dir->filePath(wine == QLatin1String("own") ? QStringLiteral("my-wine") : QStringLiteral("bin/wine"));
            if (wine != QLatin1String("own"))
                place(QStringLiteral("lib/wine/wine64=elf64"));
            if (wine == QLatin1String("installed32"))
                place(QStringLiteral("lib/wine/wine=elf32"));
            writeScript(winePath, "exec " FAKEWINE_SCRIPT " \"$@\"\n");
        }
        const QString log = m_dir->filePath(QStringLiteral("wine.log"));
        WineStarts starts(launcherEnvironment({{"WINE", bytes(winePath)}, {"FAKEWINE_DOES", "run"},
                                               {"FAKEWINE_LOG", bytes(log)}, {"WINEPREFIX", {}}}),
                          bytes(m_game), 500);
        int asked = 0;
        starts.setKernelRuns32Bit([&asked] { return ++asked, false; });
        const QString program = m_game + QStringLiteral("/Probe.exe");
        const std::optional<QString> checked = starts.check(program, bits32);
        QStringList reports;
        starts.start(program, bits32, [&] { reports << QStringLiteral("running"); },
                     [&](const QString &why, Programs::Fault) { reports << why; });
        if (reason.isEmpty()) {
            QCOMPARE(checked, std::nullopt);
            QTRY_COMPARE(reports, QStringList{QStringLiteral("running")});
            QCOMPARE(asked, 0); // a 64-bit program needs nothing of the kernel's 32-bit side
            return;
        }
        QCOMPARE(checked, reason);
        QCOMPARE(reports, QStringList{reason}); // at once
        QTest::qWait(100);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(!QFile::exists(log), "Wine was run");
    }

    void aWineThatCannotBeHadIsSaidAtOnceAndWhoseFaultItIs_data()
    {
        QTest::addColumn<QByteArray>("wine");  // WINE; null: unset; "$D/…": under the scratch folder
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("wines");       // the box's headline names Wine
        const QString probe = QStringLiteral("Probe.exe");
        QTest::newRow("no Wine in PATH and no WINE: Wine is needed, or WINE")
            << QByteArray() << Expected::needsWine(probe) << false;
        QTest::newRow("WINE naming a file that is not there: that WINE names no program")
            << QByteArray("$D/no/wine") << Expected::wineNamesNoProgram(probe, QStringLiteral("$D/no/wine")) << true;
        QTest::newRow("WINE=wine64 where PATH has none: the same")
            << QByteArray("wine64") << Expected::wineNamesNoProgram(probe, QStringLiteral("wine64")) << true;
        QTest::newRow("a 32-bit program and a Wine that runs none: Wine's failure")
            << QByteArray("$D/bin/wine") << Expected::no32BitWine(probe) << true;
    }
    void aWineThatCannotBeHadIsSaidAtOnceAndWhoseFaultItIs()
    {
        QFETCH(QByteArray, wine);
        QFETCH(QString, reason);
        QFETCH(bool, wines);
        wine.replace("$D", bytes(m_dir->path()));
        reason.replace(QStringLiteral("$D"), m_dir->path());
        // An installed Wine without its 32-bit part: its script in bin/, its 64-bit loader alone.
        place(QStringLiteral("lib/wine/wine64=elf64"));
        writeScript(m_dir->filePath(QStringLiteral("bin/wine")), "exec " FAKEWINE_SCRIPT " \"$@\"\n");
        const QString log = m_dir->filePath(QStringLiteral("wine.log"));
        WineStarts starts(launcherEnvironment({{"WINE", wine}, {"PATH", bytes(m_dir->filePath(QStringLiteral("empty")))},
                                               {"FAKEWINE_DOES", "run"}, {"FAKEWINE_LOG", bytes(log)}}),
                          bytes(m_game));
        onAKernelThatRuns32BitPrograms(starts);
        const QString program = m_game + QStringLiteral("/Probe.exe");
        Programs::Fault checkedFault = wines ? Programs::Fault::Program : Programs::Fault::Wine;
        QCOMPARE(starts.check(program, true, &checkedFault), reason);
        const Programs::Fault expected = wines ? Programs::Fault::Wine : Programs::Fault::Program;
        QCOMPARE(checkedFault, expected);
        std::optional<QString> failed;
        std::optional<Programs::Fault> fault;
        starts.start(program, true, [] { QFAIL("reported running"); },
                     [&](const QString &why, Programs::Fault whose) { failed = why, fault = whose; });
        QCOMPARE(failed, reason); // at once
        QCOMPARE(fault, expected);
        QVERIFY2(!QFile::exists(log), "Wine was run");
    }
    // The warm-up while the player reads: Wine's session held up by an idle program, run as
    // the start runs Wine, until the warm-up ends.
    void aWarmUpHoldsWinesSessionInTheStartsPrefixUntilItEnds_data()
    {
        QTest::addColumn<bool>("installed"); // the game lies in a prefix, which both then run in
        QTest::addColumn<bool>("quitting");  // ended by the application's quitting, else by its owner's end
        QTest::newRow("the default prefix, until the warm-up's owner goes") << false << false;
        QTest::newRow("the prefix the game lies in, until the launcher quits") << true << true;
    }
    void aWarmUpHoldsWinesSessionInTheStartsPrefixUntilItEnds()
    {
        QFETCH(bool, installed);
        QFETCH(bool, quitting);
        QByteArray prefix = qgetenv("HOME") + "/.wine";
        if (installed) {
            prefix = bytes(m_dir->filePath(QStringLiteral("prefix")));
            makePrefix(QFile::decodeName(prefix));
            QFile stamp(QFile::decodeName(prefix) + QStringLiteral("/.update-timestamp"));
            QVERIFY(stamp.open(QIODevice::WriteOnly));
            m_game = QFile::decodeName(prefix) + QStringLiteral("/drive_c/Zelk MP");
            QVERIFY(QDir().mkpath(m_game));
        }
        const QString log = m_dir->filePath(QStringLiteral("wine.log"));
        // A descriptor the launcher holds open without close-on-exec: the idle program keeps none.
        const int stray = ::open("/dev/null", O_RDONLY);
        QVERIFY(stray > 2);
        const auto closeStray = qScopeGuard([stray] { ::close(stray); });
        auto starts = std::make_unique<WineStarts>(
            launcherEnvironment({{"WINE", QByteArray(FAKEWINE_SCRIPT)}, {"FAKEWINE_DOES", "runchild"},
                                 {"FAKEWINE_LOG", bytes(log)}, {"FAKEWINE_CHECK_FD", QByteArray::number(stray)},
                                 {"WINEDEBUG", {}}, {"WINEPREFIX", {}}}),
            bytes(m_game), 5000);
        starts->warmUp(m_game + QStringLiteral("/VEVEDA.exe"), false);
        const QString warm = log + QStringLiteral(".warm");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(warm), 5000);
        auto idle = readLog(warm);
        QCOMPARE(idle.value("arg"), (QByteArrayList{"cmd.exe", "/d"}));
        QCOMPARE(idle.value("WINEPREFIX"), QByteArrayList{installed ? prefix : QByteArray("<unset>")});
        QCOMPARE(idle.value("WINEDEBUG"), QByteArrayList{"-all"});
        QCOMPARE(idle.value("cwd"), QByteArrayList{bytes(m_game)});
        // Its input a pipe the launcher holds; nothing of the launcher's on its output, which
        // the session's programs it starts would hold for as long as they run.
        QVERIFY2(idle.value("stdin").value(0).startsWith("pipe:"), idle.value("stdin").value(0).constData());
        QCOMPARE(idle.value("stdout"), QByteArrayList{"/dev/null"});
        QCOMPARE(idle.value("stderr"), QByteArrayList{"/dev/null"});
        QCOMPARE(idle.value("inherited"), QByteArrayList{"none"});
        QCOMPARE(idle.value("session"), idle.value("pid")); // a terminal closed after "Yes" does not end it

        // A start meanwhile runs in the same prefix, and what it leaves running holds nothing of
        // the warm-up's.
        bool running = false;
        starts->start(m_game + QStringLiteral("/Probe.exe"), false, [&] { running = true; },
                      [](const QString &why, Programs::Fault) { QFAIL(qPrintable(why)); });
        QTRY_VERIFY_WITH_TIMEOUT(running, 5000);
        const auto started = readLog(log);
        QCOMPARE(started.value("WINEPREFIX"), idle.value("WINEPREFIX"));
        const QByteArray child = started.value("child").value(0);
        QVERIFY(!child.isEmpty());
        const auto endChild = qScopeGuard([child] { ::kill(child.toInt(), SIGKILL); });
        QTest::qWait(200);
        QVERIFY2(!readLog(warm).contains("ended"), "the idle program ended before the warm-up did");

        if (quitting)
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        else
            starts.reset();
        QTRY_VERIFY_WITH_TIMEOUT(readLog(warm).contains("ended"), 5000);
        QVERIFY(!hasEnded(child));
        const QByteArray pid = idle.value("pid").value(0);
        if (starts) // reaped by the warm-up, not left a zombie
            QTRY_VERIFY(!QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)));
    }

    void aNewPrefixIsSetUpWhileThePlayerReads_data()
    {
        QTest::addColumn<QByteArray>("setUp");    // what Wine's set-up does (fakewine.sh)
        QTest::addColumn<bool>("meanwhile");      // the start comes while the set-up runs, else once it is over
        QTest::addColumn<QStringList>("reports"); // in order; "$P" for the prefix
        QTest::addColumn<int>("setUps");          // wineboot runs in all
        QTest::addColumn<bool>("idle");           // the idle program holds the session at the end
        const QString settingUp = QStringLiteral("setting up"), over = QStringLiteral("over"),
                      startSettingUp = QStringLiteral("start: setting up"), running = QStringLiteral("running");
        const QString failed = QStringLiteral("Wine could not set up its prefix $P (status 1): wine: chdir to $P : "
                                              "No such file or directory");
        QTest::newRow("set up before the start: the start runs at once, into the session held up")
            << QByteArray("run") << false << QStringList{settingUp, over, running} << 1 << true;
        QTest::newRow("a start while the set-up runs waits for that one: its line is told again")
            << QByteArray("slow") << true << QStringList{settingUp, startSettingUp, over, running} << 1 << true;
        QTest::newRow("a set-up that fails while the start waits: the start says why, and nothing runs")
            << QByteArray("fail") << true << QStringList{settingUp, startSettingUp, over, failed} << 1 << false;
        QTest::newRow("a set-up that failed before the start: the start sets up once more, and says why")
            << QByteArray("fail") << false << QStringList{settingUp, over, startSettingUp, failed} << 2 << false;
    }
    void aNewPrefixIsSetUpWhileThePlayerReads()
    {
        QFETCH(QByteArray, setUp);
        QFETCH(bool, meanwhile);
        QFETCH(QStringList, reports);
        QFETCH(int, setUps);
        QFETCH(bool, idle);
        // An installed Wine, whose wine.inf tells the prefixes it has set up (by the stamp
        // "1" the stand-in's set-up writes), and a prefix not made yet.
        const QString wine = m_dir->filePath(QStringLiteral("bin/wine"));
        writeScript(wine, "exec " FAKEWINE_SCRIPT " \"$@\"\n");
        place(QStringLiteral("share/wine/wine.inf=file"));
        const timespec second[2] = {{1, 0}, {1, 0}};
        QVERIFY(::utimensat(AT_FDCWD, bytes(m_dir->filePath(QStringLiteral("share/wine/wine.inf"))).constData(), second, 0) == 0);
        const QString prefix = m_dir->filePath(QStringLiteral("prefix"));
        const QString log = m_dir->filePath(QStringLiteral("wine.log"));
        WineStarts starts(launcherEnvironment({{"WINE", bytes(wine)}, {"WINEPREFIX", bytes(prefix)},
                                               {"FAKEWINE_DOES", "run"}, {"FAKEWINE_BOOT_DOES", setUp},
                                               {"FAKEWINE_LOG", bytes(log)}}),
                          bytes(m_game), 500, 5000);
        QStringList seen;
        starts.warmUp(m_game + QStringLiteral("/VEVEDA.exe"), false, [&] { seen << QStringLiteral("setting up"); },
                      [&] { seen << QStringLiteral("over"); });
        if (!meanwhile)
            QTRY_VERIFY_WITH_TIMEOUT(seen.contains(QStringLiteral("over")), 5000);
        starts.start(m_game + QStringLiteral("/Probe.exe"), false, [&] { seen << QStringLiteral("running"); },
                     [&](const QString &why, Programs::Fault) { seen << why; },
                     [&] { seen << QStringLiteral("start: setting up"); });
        reports.replaceInStrings(QStringLiteral("$P"), prefix);
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), reports.size(), 5000);
        QTest::qWait(100);
        QCOMPARE(seen, reports);
        QFile boot(log + QStringLiteral(".boot"));
        QVERIFY(boot.open(QIODevice::ReadOnly));
        QCOMPARE(boot.readAll().count("args=wineboot.exe --init WINEPREFIX=" + bytes(prefix) + '\n'), setUps);
        QCOMPARE(QFile::exists(log + QStringLiteral(".warm")), idle);
        if (idle)
            QCOMPARE(readLog(log + QStringLiteral(".warm")).value("WINEPREFIX"), QByteArrayList{bytes(prefix)});
    }

    void aWarmUpWhoseStartCouldNotBeMadeRunsNoWine_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("no Wine") << QStringLiteral("no wine");
        QTest::newRow("a 32-bit game, and a kernel that runs no 32-bit programs") << QStringLiteral("no 32-bit kernel");
        QTest::newRow("a game folder whose path Wine cannot pass on") << QStringLiteral("path");
    }
    void aWarmUpWhoseStartCouldNotBeMadeRunsNoWine()
    {
        QFETCH(QString, why);
        const QString log = m_dir->filePath(QStringLiteral("wine.log"));
        if (why == QLatin1String("path")) {
            m_game = m_dir->filePath(QStringLiteral("Zelk \"MP\""));
            QVERIFY(QDir().mkpath(m_game));
        }
        const QByteArray wine = why == QLatin1String("no wine") ? bytes(m_dir->filePath(QStringLiteral("no/wine")))
                                                                : QByteArray(FAKEWINE_SCRIPT);
        WineStarts starts(launcherEnvironment({{"WINE", wine}, {"FAKEWINE_DOES", "run"}, {"FAKEWINE_LOG", bytes(log)},
                                               {"WINEPREFIX", bytes(m_dir->filePath(QStringLiteral("new prefix")))}}),
                          bytes(m_game));
        starts.setKernelRuns32Bit([] { return false; });
        bool told = false;
        starts.warmUp(m_game + QStringLiteral("/VEVEDA.exe"), why == QLatin1String("no 32-bit kernel"), [&] { told = true; },
                      [&] { told = true; });
        QTest::qWait(300);
        QVERIFY(!told);
        QVERIFY2(QDir(m_dir->path()).entryList({QStringLiteral("wine.log*")}, QDir::Files).isEmpty(), "Wine was run");
    }
};

QTEST_GUILESS_MAIN(TestWine)
#include "tst_wine.moc"
