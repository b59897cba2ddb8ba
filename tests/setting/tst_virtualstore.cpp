// Runs under Wine as an ordinary user, in a prefix of that user's own, with game folders under
// "Program Files (x86)" that belong to another user, as an administrator's install does; Wine
// turns the Unix permission into "access denied" (see tests/roads/wine/windows_virtualstore_test.sh).
// Each test first proves that the game folder refuses this user.
#include "setting/versionsetting.h"
#include "support/expectedtexts.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <optional>

namespace {
using Expected::stored9x;
using Expected::storedNt;

// Made by the script: empty, and holding the administrator's own 2000/NT/XP.
const QString freshGame = QStringLiteral("C:/Program Files (x86)/Zelk MP");
const QString oldGame = QStringLiteral("C:/Program Files (x86)/Zelk MP old");
// Also made by the script: an install on drive D:, which the player may write, by the same
// path but for the drive as freshGame's.
const QString otherDriveGame = QStringLiteral("D:/Program Files (x86)/Zelk MP");

// Where Windows' file virtualization put the old 32-bit program's file.
QString virtualCopy(const QString &game)
{
    return QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA")) + QStringLiteral("/VirtualStore")
        + game.mid(2) + QStringLiteral("/winver.zlk");
}
std::optional<QByteArray> contentOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}
// The folder's entries and the bytes of its settings file, to show it unchanged.
QString stateOf(const QString &game)
{
    return QDir(game).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char('|'))
        + QLatin1Char('/') + QString::fromLatin1(contentOf(game + QStringLiteral("/winver.zlk")).value_or("<none>").toHex());
}
} // namespace

class TestVirtualStore : public QObject
{
    Q_OBJECT

private:
    void refusesThisUser(const QString &game)
    {
        QFile probe(game + QStringLiteral("/probe"));
        const bool created = probe.open(QIODevice::WriteOnly);
        probe.remove();
        QVERIFY2(!created, "the game folder takes new files from this user: not run as an ordinary user?");
    }

private slots:
    void initTestCase() { QVERIFY2(qEnvironmentVariableIsSet("LOCALAPPDATA"), "no LOCALAPPDATA"); }
    // Each test starts with no copy in the VirtualStore for either game folder.
    void init()
    {
        for (const QString &game : {freshGame, oldGame}) {
            QFile::remove(virtualCopy(game));
            QVERIFY(!QFile::exists(virtualCopy(game)));
        }
    }

    void aSaveTheFolderRefusesGoesToTheVirtualStoreAndIsReadFromThere_data()
    {
        QTest::addColumn<QString>("game");
        QTest::newRow("a first run, no settings file in the game folder") << freshGame;
        QTest::newRow("the administrator's settings file, which the player may not write") << oldGame;
    }
    void aSaveTheFolderRefusesGoesToTheVirtualStoreAndIsReadFromThere()
    {
        QFETCH(QString, game);
        refusesThisUser(game);
        const QString before = stateOf(game);

        VersionSetting::write(game, VersionSetting::win9x); // "Confirm"
        QCOMPARE(contentOf(virtualCopy(game)), std::optional<QByteArray>(stored9x));
        QCOMPARE(VersionSetting::read(game), VersionSetting::win9x); // the next start

        VersionSetting::write(game, VersionSetting::winNt); // the help dialog's switch
        QCOMPARE(contentOf(virtualCopy(game)), std::optional<QByteArray>(storedNt));
        QCOMPARE(VersionSetting::read(game), VersionSetting::winNt);
        QCOMPARE(stateOf(game), before);
    }

    // The system virtualizes only its own drive: the C: install's copy is no concern of the
    // D: install, which keeps its choice in its own file.
    void anInstallOnAnotherDriveKeepsItsOwnChoice()
    {
        const QString own = otherDriveGame + QStringLiteral("/winver.zlk");
        QFile::remove(own);
        QVERIFY(QDir().mkpath(QFileInfo(virtualCopy(freshGame)).path()));
        QFile copy(virtualCopy(freshGame));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        QCOMPARE(copy.write(storedNt), storedNt.size());
        copy.close();

        VersionSetting::write(otherDriveGame, VersionSetting::win9x);
        QCOMPARE(contentOf(own), std::optional<QByteArray>(stored9x));
        QCOMPARE(VersionSetting::read(otherDriveGame), VersionSetting::win9x);
        QCOMPARE(contentOf(virtualCopy(freshGame)), std::optional<QByteArray>(storedNt));
        QVERIFY(QFile::remove(own));
    }

    void aChoiceTheOldProgramLeftInTheVirtualStoreIsReadFirst()
    {
        refusesThisUser(oldGame);
        QVERIFY(QDir().mkpath(QFileInfo(virtualCopy(oldGame)).path()));
        QFile copy(virtualCopy(oldGame));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        QCOMPARE(copy.write(stored9x), stored9x.size());
        copy.close();
        // The game folder's own file holds 2000/NT/XP.
        QCOMPARE(VersionSetting::read(oldGame), VersionSetting::win9x);
    }
};

QTEST_GUILESS_MAIN(TestVirtualStore)
#include "tst_virtualstore.moc"
