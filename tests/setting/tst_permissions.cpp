// Runs as an ordinary user (see tools/run-unprivileged.sh): each test first proves that its
// permission fault really stops this process.
#include "setting/savefile.h"
#include "setting/versionsetting.h"
#include "support/bytefolders.h"
#include "support/expectedtexts.h"
#include "support/launcherfixture.h"
#include "support/widgets.h"
#include "gui/helpdialog.h"
#include "gui/launchprompt.h"
#include "gui/versionselection.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
using Expected::reinstall;
using Expected::stored9x;
using Expected::storedNt;
const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
const auto readOnlyFolder = readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
const auto writableFolder = readOnlyFolder | QFile::WriteOwner;

bool canCreateIn(const QString &dir)
{
    QFile probe(dir + QStringLiteral("/probe"));
    const bool created = probe.open(QIODevice::WriteOnly);
    probe.remove();
    return created;
}
std::optional<QByteArray> contentOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}
bool canWrite(const QString &path)
{
    QFile probe(path);
    return probe.open(QIODevice::WriteOnly | QIODevice::Append);
}
} // namespace

class TestPermissions : public LauncherFixture
{
    Q_OBJECT

private:
    void lockFile()
    {
        QVERIFY(QFile::setPermissions(t->settingsPath(), readOnly));
        QVERIFY2(!canWrite(t->settingsPath()), "the settings file is still writable: running as root?");
    }
    void lockFolder()
    {
        QVERIFY(QFile::setPermissions(t->directory(), readOnlyFolder));
        QVERIFY2(!canCreateIn(t->directory()), "the game folder is still writable: running as root?");
    }

    // The game folder is made writable again, so that it can be removed.
    void tidy() override
    {
        QFile::setPermissions(t->directory(), writableFolder);
        QFile::setPermissions(t->playersPlace(), writableFolder);
    }

private slots:
    void theWriteFollowsWhatMayBeWritten_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<bool>("fileLocked");
        QTest::addColumn<bool>("folderLocked");
        QTest::addColumn<QString>("goesTo"); // "folder", "player's place" or "nowhere": it fails
        const std::optional<QByteArray> old(storedNt);
        const QString folder = QStringLiteral("folder"), players = QStringLiteral("player's place");
        QTest::newRow("a read-only file is not replaced") << old << true << false << QStringLiteral("nowhere");
        QTest::newRow("a writable file in a read-only folder is still written") << old << false << true << folder;
        QTest::newRow("a missing file in a read-only folder: the choice goes to the player's own place")
            << std::optional<QByteArray>() << false << true << players;
        QTest::newRow("a read-only file in a read-only folder stays: the choice goes to the player's own place")
            << old << true << true << players;
    }
    void theWriteFollowsWhatMayBeWritten()
    {
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(bool, fileLocked);
        QFETCH(bool, folderLocked);
        QFETCH(QString, goesTo);
        if (before)
            t->writeSettings(*before);
        if (fileLocked)
            lockFile();
        if (folderLocked)
            lockFolder();

        bool failed = false;
        try {
            VersionSetting::write(t->directory(), VersionSetting::win9x);
        } catch (const PlatformError &) {
            failed = true;
        }
        QCOMPARE(failed, goesTo == QLatin1String("nowhere"));
        QCOMPARE(t->settingsBytes(), goesTo == QLatin1String("folder") ? std::optional<QByteArray>(stored9x) : before);
        QCOMPARE(QFile::exists(t->playersCopy()), goesTo == QLatin1String("player's place"));
        if (goesTo == QLatin1String("player's place")) {
            QCOMPARE(contentOf(t->playersCopy()), std::optional<QByteArray>(stored9x));
            QCOMPARE(VersionSetting::read(t->directory()), VersionSetting::win9x);
        }
    }

    void aFolderThatTakesNoNewFileIsWrittenInPlaceOnlyWithTheFallback_data()
    {
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("end"); // how the save ends once written: "commit" or "cancel"
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QByteArray>("after");
        const QByteArray longer = storedNt + "more\r\n";
        QTest::newRow("without the fallback the save does not open, and the file stays")
            << false << QStringLiteral("commit") << false << longer;
        QTest::newRow("with it the file is written in place, cut to the new line")
            << true << QStringLiteral("commit") << true << stored9x;
        QTest::newRow("with it a save cancelled before its commit leaves the old bytes")
            << true << QStringLiteral("cancel") << true << longer;
    }
    void aFolderThatTakesNoNewFileIsWrittenInPlaceOnlyWithTheFallback()
    {
        QFETCH(bool, fallback);
        QFETCH(QString, end);
        QFETCH(bool, opened);
        QFETCH(QByteArray, after);
        t->writeSettings(storedNt + "more\r\n");
        lockFolder();

        SaveFile save(t->settingsPath());
        save.setDirectWriteFallback(fallback);
        QCOMPARE(save.open(), opened);
        // Either way the folder's refusal is told, in the system's words.
        QCOMPARE(save.folderRefusal(), QStringLiteral("Permission denied"));
        if (opened) {
            QVERIFY(save.write(stored9x));
            if (end == QLatin1String("commit"))
                QVERIFY2(save.commit(), qPrintable(save.errorString()));
            else
                save.cancel();
        }
        QCOMPARE(t->settingsBytes(), std::optional<QByteArray>(after));
        QCOMPARE(QDir(t->directory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("winver.zlk")});
    }

    void aFolderThePlayerMayNotWriteGetsPastTheFirstRun()
    {
        lockFolder();
        t->start();
        QWidget *selection = t->loaded(WindowNames::selection);
        QVERIFY(selection && selection->isVisible());
        t->messages.shown.clear();
        control<QRadioButton>(selection, "Option2")->click();

        control<QPushButton>(selection, "Command1")->click();

        QCOMPARE(t->messages.texts(), QStringList{Expected::saved});
        QCOMPARE(visibleWindows(), QStringLiteral("main"));
        QCOMPARE(t->prompt()->windowTitle(), Expected::promptCaption(VersionSetting::winNt));
        QCOMPARE(contentOf(t->playersCopy()), std::optional<QByteArray>(storedNt));
        QVERIFY(!t->settingsBytes());
    }

    void readOnlyFoldersWhoseNamesDifferOnlyInBytesThatAreNoUtf8KeepAChoiceEach()
    {
        // Named in Latin-1, as a CD or an old system made them; the launcher works from inside.
        const QByteArray base = QFile::encodeName(t->directory());
        const QByteArrayList folders{base + "/Zelk\xe9MP", base + "/Zelk\xe8MP"};
        const ByteFoldersLeft leave{QFile::encodeName(QDir::currentPath()), folders};
        for (const QByteArray &folder : folders) {
            QVERIFY(::mkdir(folder.constData(), 0555) == 0);
            QVERIFY2(::access(folder.constData(), W_OK) != 0, "the folder is still writable: running as root?");
        }
        const QString here = QStringLiteral(".");
        const auto enter = [](const QByteArray &folder) { return ::chdir(folder.constData()) == 0; };

        QVERIFY(enter(folders[0]));
        QVERIFY_THROWS_NO_EXCEPTION(VersionSetting::write(here, VersionSetting::win9x));
        QCOMPARE(VersionSetting::read(here), VersionSetting::win9x);
        // The other folder has no choice yet: its first run asks.
        QVERIFY(enter(folders[1]));
        QVERIFY_THROWS_EXCEPTION(PlatformError, VersionSetting::read(here));
        QVERIFY_THROWS_NO_EXCEPTION(VersionSetting::write(here, VersionSetting::winNt));
        QCOMPARE(VersionSetting::read(here), VersionSetting::winNt);
        QVERIFY(enter(folders[0]));
        QCOMPARE(VersionSetting::read(here), VersionSetting::win9x);
    }

    void anUnreadableFileCannotBeRead()
    {
        t->writeSettings(stored9x);
        QVERIFY(QFile::setPermissions(t->settingsPath(), QFile::WriteOwner));
        QVERIFY2(!t->settingsBytes(), "the settings file is still readable: running as root?");
        QVERIFY_THROWS_EXCEPTION(PlatformError, VersionSetting::read(t->directory()));
    }

    void aFailedWriteInTheHelpDialogKeepsTheOldChoice()
    {
        t->writeSettings(stored9x);
        lockFile();
        t->start();
        QTest::mouseClick(control(t->prompt(), "Label2"), Qt::LeftButton, {}, QPoint(3, 6));
        auto *help = t->loaded(WindowNames::help);
        QVERIFY(help && help->isVisible());
        control<QCheckBox>(help, "Check2")->click();

        control<QPushButton>(help, "cmdOK")->click();

        QCOMPARE(t->messages.texts(), QStringList{reinstall});
        QCOMPARE(t->messages.shown.first().icon, MessageBoxes::Icon::Critical);
        QCOMPARE(t->messages.shown.first().title, Expected::messageTitle);
        QCOMPARE(t->settingsBytes(), stored9x);
        QCOMPARE(t->loaded(WindowNames::help), help);
        QVERIFY(help->isVisible());
        QCOMPARE(t->prompt()->windowTitle(), Expected::promptCaption(QStringLiteral("Win 95/98/Me")));
        QVERIFY(!t->exitStatus);
        control<QPushButton>(t->prompt(), "Command1")->click();
        QCOMPARE(t->programs.started, QStringList{t->minimizer(1)});
    }

    void aFailedFirstWriteKeepsTheSelectionOpen_data()
    {
        QTest::addColumn<bool>("emptyFileThere"); // an empty file also means a first run
        QTest::addColumn<bool>("fileLocked");
        QTest::addColumn<bool>("folderLocked");
        QTest::addColumn<QString>("box");
        const QString folderLine = reinstall + QLatin1Char('\n') + Expected::folderNotWritable;
        QTest::newRow("a read-only folder and no settings file, no place of the player's: the box says the folder cannot be written")
            << false << false << true << folderLine;
        QTest::newRow("a read-only empty settings file") << true << true << false << reinstall;
        QTest::newRow("a read-only empty settings file in a read-only folder, no place of the player's: the box says the folder cannot be written")
            << true << true << true << folderLine;
    }
    void aFailedFirstWriteKeepsTheSelectionOpen()
    {
        QFETCH(bool, emptyFileThere);
        QFETCH(bool, fileLocked);
        QFETCH(bool, folderLocked);
        QFETCH(QString, box);
        if (emptyFileThere)
            t->writeSettings("");
        if (fileLocked)
            lockFile();
        if (folderLocked)
            lockFolder();
        // Nor can the player's own place be made.
        QVERIFY(QFile::setPermissions(t->playersPlace(), readOnlyFolder));
        QVERIFY2(!canCreateIn(t->playersPlace()), "the player's place is still writable: running as root?");
        t->start();
        QWidget *selection = t->loaded(WindowNames::selection);
        QVERIFY(selection && selection->isVisible());
        t->messages.shown.clear();
        control<QRadioButton>(selection, "Option2")->click();

        control<QPushButton>(selection, "Command1")->click();

        QCOMPARE(t->messages.texts(), QStringList{box});
        QCOMPARE(visibleWindows(), QStringLiteral("selectwinver"));
        QCOMPARE(t->settingsBytes(), emptyFileThere ? std::optional<QByteArray>("") : std::nullopt);
        QVERIFY(!t->exitStatus);
    }

    void aReloadThatFailsAfterOkKeepsTheDialog()
    {
        t->writeSettings(storedNt);
        t->start();
        QTest::mouseClick(control(t->prompt(), "Label2"), Qt::LeftButton, {}, QPoint(3, 6));
        auto *help = t->loaded(WindowNames::help);
        QVERIFY(help && help->check2());
        QVERIFY(QFile::setPermissions(t->settingsPath(), QFile::WriteOwner));
        QVERIFY2(!t->settingsBytes(), "the settings file is still readable: running as root?");

        control<QPushButton>(help, "cmdOK")->click();

        QCOMPARE(t->messages.texts(), QStringList{reinstall});
        QCOMPARE(t->loaded(WindowNames::help), help);
        QVERIFY(help->isVisible());
        QVERIFY(!t->exitStatus);
    }

    void aReloadThatFailsTwiceAfterConfirmEndsInTheDefaultReport()
    {
        // An empty file means a first run; it can be written but no longer read back.
        t->writeSettings("");
        t->start();
        QWidget *selection = t->loaded(WindowNames::selection);
        QVERIFY(selection && selection->isVisible());
        t->messages.shown.clear();
        QVERIFY(QFile::setPermissions(t->settingsPath(), QFile::WriteOwner));
        QVERIFY2(!t->settingsBytes(), "the settings file is still readable: running as root?");
        control<QRadioButton>(selection, "Option2")->click();

        control<QPushButton>(selection, "Command1")->click();

        QCOMPARE(t->messages.shown.size(), 3);
        QCOMPARE(t->messages.shown[0].text, Expected::saved);
        QCOMPARE(t->messages.shown[1].text, reinstall);
        QCOMPARE(t->messages.shown[2].title, Expected::errorReportTitle);
        QVERIFY(t->messages.shown[2].text.contains(t->settingsPath()));
        QCOMPARE(t->exitStatus, 1);
        QCOMPARE(visibleWindows(), QString());
    }
};

QTEST_MAIN(TestPermissions)
#include "tst_permissions.moc"
