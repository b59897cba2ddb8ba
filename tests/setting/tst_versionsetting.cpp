#include "platform/platformerror.h"
#include "setting/savefile.h"
#include "setting/settingplace_p.h"
#include "setting/versionsetting.h"
#include "support/bytefolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>
#ifndef Q_OS_WIN
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// The bytes outside ASCII in these rows are UTF-8, the code page Qt reads and writes on Linux;
// on Windows it is the installation's ANSI code page, which these rows do not spell out.
bool outsideAsciiOnWindows(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; });
#else
    Q_UNUSED(bytes);
    return false;
#endif
}
} // namespace

#ifndef Q_OS_WIN
// Sets the variables for a test and puts them back as they were.
class EnvironmentFor
{
public:
    // `value` "-": unset.
    void set(const char *name, const QByteArray &value)
    {
        if (!m_before.contains(name))
            m_before.insert(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        if (value == "-")
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentFor()
    {
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    QHash<QByteArray, std::optional<QByteArray>> m_before;
};
#endif

class TestVersionSetting : public QObject
{
    Q_OBJECT

private:
    std::optional<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path(); }
    QString file() const { return VersionSetting::path(dir()); }
    void put(const QByteArray &bytes)
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    QByteArray content() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    // Each test starts from an empty game folder.
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void theFileLivesInTheApplicationDirectory()
    {
        QCOMPARE(VersionSetting::path(QStringLiteral("/games/Zelk MP")),
                 QStringLiteral("/games/Zelk MP/winver.zlk"));
    }

    void readsTheLinesRunTogether_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("a stored version reads without its line break")
            << QByteArray("Win 95/98/Me\r\n") << QStringLiteral("Win 95/98/Me");
        QTest::newRow("a last line without a break reads the same")
            << QByteArray("Win 2000/NT/XP") << QStringLiteral("Win 2000/NT/XP");
        QTest::newRow("an empty file reads as nothing") << QByteArray() << QString();
        QTest::newRow("a file of only CR LF reads as nothing") << QByteArray("\r\n") << QString();
        QTest::newRow("a lone CR ends a line")
            << QByteArray("Win 95/\r98/Me\r") << QStringLiteral("Win 95/98/Me");
        QTest::newRow("a lone LF stays in the text")
            << QByteArray("Win 95/98/Me\n") << QStringLiteral("Win 95/98/Me\n");
        QTest::newRow("LF CR keeps the LF and ends the line at the CR")
            << QByteArray("a\n\rb") << QStringLiteral("a\nb");
        QTest::newRow("several lines run together with nothing between")
            << QByteArray("Win \r\n2000/\r\n\r\nNT/XP\r\n") << QStringLiteral("Win 2000/NT/XP");
        QTest::newRow("another letter case is carried unchanged")
            << QByteArray("win 95/98/me\r\n") << QStringLiteral("win 95/98/me");
        QTest::newRow("a trailing blank is carried unchanged")
            << QByteArray("Win 95/98/Me \r\n") << QStringLiteral("Win 95/98/Me ");
        QTest::newRow("bytes outside ASCII decode in the system code page, UTF-8 here")
            << QByteArray("Win \xc3\xa9\r\n") << QStringLiteral("Win \u00e9");
        QTest::newRow("a NUL byte is carried as a character")
            << QByteArray("Win\0 95\r\n", 9) << QString(QStringLiteral("Win") + QChar(0) + QStringLiteral(" 95"));
    }
    void readsTheLinesRunTogether()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        if (outsideAsciiOnWindows(bytes))
            QSKIP("the expected text is the UTF-8 reading, and this system reads its ANSI code page");
        put(bytes);
        QCOMPARE(VersionSetting::read(dir()), text);
    }

    void aReadThatCannotOpenTheFileFails_data()
    {
        QTest::addColumn<bool>("folderInItsPlace");
        QTest::newRow("no settings file") << false;
        QTest::newRow("a folder named like the settings file") << true;
    }
    void aReadThatCannotOpenTheFileFails()
    {
        QFETCH(bool, folderInItsPlace);
        if (folderInItsPlace)
            QVERIFY(QDir(dir()).mkdir(QStringLiteral("winver.zlk")));
        QVERIFY_THROWS_EXCEPTION(PlatformError, VersionSetting::read(dir()));
    }

    void writesExactlyOneLine_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("a missing file is created")
            << std::optional<QByteArray>() << VersionSetting::win9x << QByteArray("Win 95/98/Me\r\n");
        QTest::newRow("an older, longer content is gone")
            << std::optional<QByteArray>("Win 2000/NT/XP\r\nmore\r\nand more\r\n")
            << VersionSetting::win9x << QByteArray("Win 95/98/Me\r\n");
        QTest::newRow("a shorter old content is replaced")
            << std::optional<QByteArray>("x") << VersionSetting::winNt << QByteArray("Win 2000/NT/XP\r\n");
        QTest::newRow("an empty text still gets its line break")
            << std::optional<QByteArray>("Win 95/98/Me\r\n") << QString() << QByteArray("\r\n");
        QTest::newRow("a text outside ASCII is written in the system code page, UTF-8 here")
            << std::optional<QByteArray>() << QStringLiteral("Win \u00e9") << QByteArray("Win \xc3\xa9\r\n");
    }
    void writesExactlyOneLine()
    {
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(QString, version);
        QFETCH(QByteArray, after);
        if (outsideAsciiOnWindows(after))
            QSKIP("the expected bytes are UTF-8, and this system writes its ANSI code page");
        if (before)
            put(*before);
        VersionSetting::write(dir(), version);
        QCOMPARE(content(), after);
        // Nothing but the settings file is left in the game folder.
        QCOMPARE(QDir(dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("winver.zlk")});
    }

    void theFileIsFoundWhateverItsLetterCase_data()
    {
        // The files in the folder before, as name=content; what reads; and the folder after a
        // write of 95/98/Me, the written file holding it.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QStringList>("after");
        const QString nt = QStringLiteral("Win 2000/NT/XP\r\n"), me = QStringLiteral("Win 95/98/Me\r\n");
        QTest::newRow("WINVER.ZLK, as the old Windows launcher left it, is read and written")
            << QStringList{QStringLiteral("WINVER.ZLK=") + nt} << VersionSetting::winNt
            << QStringList{QStringLiteral("WINVER.ZLK=") + me};
        QTest::newRow("a name in mixed case is read and written")
            << QStringList{QStringLiteral("Winver.Zlk=") + nt} << VersionSetting::winNt
            << QStringList{QStringLiteral("Winver.Zlk=") + me};
        QTest::newRow("the exact name is taken before one that differs only in case")
            << QStringList{QStringLiteral("WINVER.ZLK=") + me, QStringLiteral("winver.zlk=") + nt}
            << VersionSetting::winNt << QStringList{QStringLiteral("WINVER.ZLK=") + me, QStringLiteral("winver.zlk=") + me};
        QTest::newRow("of two in other cases, always the same one: the first by its bytes")
            << QStringList{QStringLiteral("Winver.zlk=") + me, QStringLiteral("WINVER.ZLK=") + nt}
            << VersionSetting::winNt << QStringList{QStringLiteral("WINVER.ZLK=") + me, QStringLiteral("Winver.zlk=") + me};
        QTest::newRow("a name that only begins alike is not the file")
            << QStringList{QStringLiteral("WINVER.ZLK.txt=") + nt} << QString()
            << QStringList{QStringLiteral("WINVER.ZLK.txt=") + nt, QStringLiteral("winver.zlk=") + me};
    }
    void theFileIsFoundWhateverItsLetterCase()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, read);
        QFETCH(QStringList, after);
#ifdef Q_OS_WIN
        QSKIP("the system's own names ignore letter case");
#endif
        for (const QString &entry : before) {
            QFile f(dir() + QLatin1Char('/') + entry.section(QLatin1Char('='), 0, 0));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(entry.section(QLatin1Char('='), 1).toLatin1());
        }
        QString got = QStringLiteral("<unreadable>");
        try {
            got = VersionSetting::read(dir());
        } catch (const PlatformError &) {
        }
        QCOMPARE(got, read.isNull() ? QStringLiteral("<unreadable>") : read);

        QVERIFY_THROWS_NO_EXCEPTION(VersionSetting::write(dir(), VersionSetting::win9x));
        QStringList now;
        for (const QString &name : QDir(dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            QFile f(dir() + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            now << name + QLatin1Char('=') + QString::fromLatin1(f.readAll());
        }
        QCOMPARE(now, after);
    }

    void aSaveRemovesNothingOfThePlayers_data()
    {
        QTest::addColumn<bool>("throughALink"); // winver.zlk links to the player's own file elsewhere
        QTest::newRow("the files beside the settings file") << false;
        QTest::newRow("the files beside the one a linked settings file leads to") << true;
    }
    void aSaveRemovesNothingOfThePlayers()
    {
        QFETCH(bool, throughALink);
#ifdef Q_OS_WIN
        QSKIP("the system's own save leaves nothing to sweep");
#endif
        // Names a person may give a copy, and that the launcher's own saves once took for leftovers.
        QString folder = dir();
        QString name = QStringLiteral("winver.zlk");
        if (throughALink) {
            folder = dir() + QStringLiteral("/mine");
            name = QStringLiteral("zelk.cfg");
            QVERIFY(QDir(dir()).mkdir(QStringLiteral("mine")));
            QVERIFY(QFile::link(QStringLiteral("mine/zelk.cfg"), file()));
        }
        QStringList players{name, name + QStringLiteral(".new"), name + QStringLiteral(".new2"),
                            name + QStringLiteral(".new0abc"), name + QStringLiteral(".newer"),
                            name + QStringLiteral(".news"), name + QStringLiteral(".new.bak")};
        for (const QString &entry : players) {
            QFile f(folder + QLatin1Char('/') + entry);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the player's\r\n");
        }

        VersionSetting::write(dir(), VersionSetting::winNt);

        players.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), players);
        QCOMPARE(VersionSetting::read(dir()), VersionSetting::winNt);
        if (throughALink)
            QVERIFY(QFileInfo(file()).isSymLink());
    }

    void whatIsWrittenReadsBackTheSame_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("the 95/98/Me family") << VersionSetting::win9x;
        QTest::newRow("the 2000/NT/XP family") << VersionSetting::winNt;
        QTest::newRow("a text outside ASCII") << QStringLiteral("Win \u00e9");
    }
    void whatIsWrittenReadsBackTheSame()
    {
        QFETCH(QString, version);
        VersionSetting::write(dir(), version);
        QCOMPARE(VersionSetting::read(dir()), version);
    }

    void aSaveReplacesTheFileAtItsCommitAndNotBefore_data()
    {
        // After open(), in order: "write A", "commit", "cancel"; the save is dropped after the last.
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("committed"); // what the last commit() said
        QTest::addColumn<std::optional<QByteArray>>("after");
        const std::optional<QByteArray> old("Win 2000/NT/XP\r\nmore\r\n"), none;
        const QString line = QStringLiteral("write Win 95/98/Me"), end = QStringLiteral("write \r\n");
        const QString commit = QStringLiteral("commit"), cancel = QStringLiteral("cancel");
        QTest::newRow("committed, the file holds what each write gave, in order")
            << old << QStringList{line, end, commit} << true << std::optional<QByteArray>("Win 95/98/Me\r\n");
        QTest::newRow("committed where there was no file, the file is made")
            << none << QStringList{line, end, commit} << true << std::optional<QByteArray>("Win 95/98/Me\r\n");
        QTest::newRow("cancelled after its writes, the old file stays") << old << QStringList{line, end, cancel} << false << old;
        QTest::newRow("cancelled where there was no file, there is still none") << none << QStringList{line, cancel} << false << none;
        QTest::newRow("dropped before its commit, the old file stays") << old << QStringList{line} << false << old;
        QTest::newRow("committed after a cancel, nothing is committed")
            << old << QStringList{line, cancel, commit} << false << old;
        QTest::newRow("committed twice, the second commits nothing")
            << old << QStringList{line, end, commit, commit} << false << std::optional<QByteArray>("Win 95/98/Me\r\n");
    }
    void aSaveReplacesTheFileAtItsCommitAndNotBefore()
    {
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(QStringList, steps);
        QFETCH(bool, committed);
        QFETCH(std::optional<QByteArray>, after);
        if (before)
            put(*before);
        bool said = false;
        {
            SaveFile save(file());
            QVERIFY2(save.open(), qPrintable(save.errorString()));
            for (const QString &step : steps) {
                if (step.startsWith(QLatin1String("write ")))
                    QVERIFY2(save.write(step.mid(6).toLatin1()), qPrintable(save.errorString()));
                else if (step == QLatin1String("commit"))
                    said = save.commit();
                else
                    save.cancel();
            }
            // Dropping the save changes nothing: the file is already as it stays.
            QCOMPARE(content(), after.value_or("<missing>"));
        }
        QCOMPARE(said, committed);
        QCOMPARE(content(), after.value_or("<missing>"));
        QCOMPARE(QDir(dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 after ? QStringList{QStringLiteral("winver.zlk")} : QStringList());
    }

    void aWriteOntoAFolderFailsAndLeavesItAlone()
    {
        QVERIFY(QDir(dir()).mkdir(QStringLiteral("winver.zlk")));
        QVERIFY_THROWS_EXCEPTION(PlatformError, VersionSetting::write(dir(), VersionSetting::win9x));
        QVERIFY(QFileInfo(file()).isDir());
    }

    void aFolderNameQtCannotDecodeIsWrittenFromInside()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows names every folder in UTF-16, which Qt always decodes");
#else
        // As the launcher works: from inside its folder, by the path "." alone.
        const QByteArray folder = QFile::encodeName(dir()) + "/Zelk L\xe9x";
        const QByteArray file = folder + "/winver.zlk";
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        const QByteArray back = QFile::encodeName(QDir::currentPath());
        QVERIFY(::chdir(folder.constData()) == 0);
        struct Leave
        {
            const QByteArray &back, &folder, &file;
            ~Leave()
            {
                ::chdir(back.constData());
                // By its bytes: QTemporaryDir cannot remove a name Qt cannot decode.
                ::unlink(file.constData());
                ::rmdir(folder.constData());
            }
        } leave{back, folder, file};

        VersionSetting::write(QStringLiteral("."), VersionSetting::winNt);
        VersionSetting::write(QStringLiteral("."), VersionSetting::win9x);
        QCOMPARE(VersionSetting::read(QStringLiteral(".")), VersionSetting::win9x);
        QByteArray bytes(64, '\0');
        FILE *stored = std::fopen(file.constData(), "rb");
        QVERIFY(stored);
        bytes.truncate(qsizetype(std::fread(bytes.data(), 1, size_t(bytes.size()), stored)));
        std::fclose(stored);
        QCOMPARE(bytes, QByteArray("Win 95/98/Me\r\n"));
        // Nothing but the file is left there, read by bytes (Qt does not list what it cannot decode).
        QByteArrayList names;
        if (DIR *entries = ::opendir(folder.constData())) {
            while (const dirent *entry = ::readdir(entries))
                names << QByteArray(entry->d_name);
            ::closedir(entries);
        }
        names.removeAll(".");
        names.removeAll("..");
        QCOMPARE(names, QByteArrayList{"winver.zlk"});
#endif
    }

    void thePlayersCopyLivesInTheirConfigurationFolder_data()
    {
        QTest::addColumn<QByteArray>("xdg");  // XDG_CONFIG_HOME: "<config>" a folder of the test's, "-" unset
        QTest::addColumn<QByteArray>("home"); // HOME: "<home>" a folder of the test's, "-" unset
        QTest::addColumn<QString>("under");   // "config", "home" (its .config) or "database" (the password database's home's .config)
        QTest::newRow("XDG_CONFIG_HOME, an absolute path, holds it") << QByteArray("<config>") << QByteArray("<home>") << QStringLiteral("config");
        QTest::newRow("a relative XDG_CONFIG_HOME is ignored: the home's .config holds it")
            << QByteArray("relative/config") << QByteArray("<home>") << QStringLiteral("home");
        QTest::newRow("an empty XDG_CONFIG_HOME: the home's .config") << QByteArray("") << QByteArray("<home>") << QStringLiteral("home");
        QTest::newRow("no HOME: the .config of the home the password database gives")
            << QByteArray("-") << QByteArray("-") << QStringLiteral("database");
        QTest::newRow("an empty HOME: the same") << QByteArray("-") << QByteArray("") << QStringLiteral("database");
    }
    void thePlayersCopyLivesInTheirConfigurationFolder()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps the copy in its VirtualStore");
#else
        QFETCH(QByteArray, xdg);
        QFETCH(QByteArray, home);
        QFETCH(QString, under);
        QTemporaryDir config, homeFolder;
        EnvironmentFor environment;
        environment.set("XDG_CONFIG_HOME", xdg == "<config>" ? QFile::encodeName(config.path()) : xdg);
        environment.set("HOME", home == "<home>" ? QFile::encodeName(homeFolder.path()) : home);
        const passwd *entry = ::getpwuid(::getuid());
        QVERIFY(entry && entry->pw_dir);
        const QString base = under == QLatin1String("config") ? config.path()
            : under == QLatin1String("home")                  ? homeFolder.path() + QStringLiteral("/.config")
                                                               : QFile::decodeName(entry->pw_dir) + QStringLiteral("/.config");

        QCOMPARE(SettingPlace::Detail::playersCopy(file()),
                 base + QStringLiteral("/zelk-orvalet") + QFileInfo(dir()).canonicalFilePath() + QStringLiteral("/winver.zlk"));
#endif
    }

    void thePlayersCopyIsNamedByTheFoldersBytes()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows names every folder in UTF-16, which Qt always decodes");
#else
        QTemporaryDir config;
        EnvironmentFor environment;
        environment.set("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        // Two names in Latin-1 that differ in one byte, neither UTF-8; one in UTF-8; one that
        // holds the replacement character itself.
        const QByteArray base = QFile::encodeName(QFileInfo(dir()).canonicalFilePath());
        const QByteArrayList folders{base + "/Zelk\xe9MP", base + "/Zelk\xe8MP", base + "/Zelk \xc3\xa9 MP",
                                     base + "/Zelk \xef\xbf\xbd" "E9MP"};
        const ByteFoldersLeft leave{QFile::encodeName(QDir::currentPath()), folders};
        QSet<QString> copies;
        for (const QByteArray &folder : folders) {
            QVERIFY(::mkdir(folder.constData(), 0755) == 0);
            // As the launcher works: from inside its folder.
            QVERIFY(::chdir(folder.constData()) == 0);
            copies << SettingPlace::Detail::playersCopy(VersionSetting::path(QStringLiteral(".")));
        }
        QCOMPARE(copies.size(), folders.size());
        // A name in UTF-8 is kept as it is.
        QVERIFY(copies.contains(config.path() + QStringLiteral("/zelk-orvalet") + QFile::decodeName(base)
                                + QStringLiteral("/Zelk \u00e9 MP/winver.zlk")));
#endif
    }

    void aWriteIntoAMissingFolderFails()
    {
        const QString gone = dir() + QStringLiteral("/not-there");
        QVERIFY_THROWS_EXCEPTION(PlatformError, VersionSetting::write(gone, VersionSetting::win9x));
        QVERIFY(!QFileInfo::exists(gone));
    }
};

QTEST_GUILESS_MAIN(TestVersionSetting)
#include "tst_versionsetting.moc"
