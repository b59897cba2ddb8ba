#include "support/expectedtexts.h"
#include "support/launcherfixture.h"
#include "support/widgets.h"
#include "gui/helpdialog.h"
#include "gui/launchprompt.h"
#include "gui/versionselection.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class TestVersionSelection : public LauncherFixture
{
    Q_OBJECT

private:
    QWidget *selection() { return t->loaded(WindowNames::selection); }
    QPushButton *confirm() { return control<QPushButton>(selection(), "Command1"); }
    void choose(int option)
    {
        control<QRadioButton>(selection(), option == 1 ? "Option1" : "Option2")->click();
    }

    // Each test starts on a first run: no settings file, the welcome said, the selection open.
    void arrange() override
    {
        t->start();
        QCOMPARE(t->messages.texts(), QStringList{Expected::welcome});
        t->messages.shown.clear();
        QVERIFY(selection() && selection()->isVisible());
    }

private slots:
    void isLaidOutAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("the 95/98/Me option") << QStringLiteral("Option1") << twips(45, 90, 1860, 195) << QStringLiteral("Windows 95/98/Me");
        QTest::newRow("the 2000/NT/XP option") << QStringLiteral("Option2") << twips(2025, 90, 2040, 195) << QStringLiteral("Windows 2000/NT/XP");
        QTest::newRow("Confirm") << QStringLiteral("Command1") << twips(270, 450, 1410, 240) << QStringLiteral("Confirm");
        QTest::newRow("Quit") << QStringLiteral("Command2") << twips(2385, 450, 1410, 240) << QStringLiteral("Quit");
        QTest::newRow("the held selection, out of sight") << QStringLiteral("Label1") << twips(2970, 1305, 105, 240) << QStringLiteral("Label1");
    }
    void isLaidOutAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QWidget *window = selection();
        QCOMPARE(window->size(), twips(0, 0, 4200, 765).size());
        QCOMPARE(window->windowTitle(), QStringLiteral("Please select your version of windows"));
        QVERIFY(!(window->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
        auto *widget = window->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->property("text").toString(), text);
        QCOMPARE(window->focusWidget(), control(window, "Option1"));
    }

    void confirmWaitsForAChoice()
    {
        QVERIFY(!confirm()->isEnabled());
        QVERIFY(!control<QRadioButton>(selection(), "Option1")->isChecked());
        QVERIFY(!control<QRadioButton>(selection(), "Option2")->isChecked());
        choose(2);
        QVERIFY(confirm()->isEnabled());
        choose(1);
        QVERIFY(!control<QRadioButton>(selection(), "Option2")->isChecked());
    }

    void arrowsSelectAnOption_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("selected"); // 0: neither
        QTest::newRow("nothing pressed selects nothing") << QList<int>() << 0;
        QTest::newRow("Right selects 2000/NT/XP") << QList<int>{Qt::Key_Right} << 2;
        QTest::newRow("Down selects 2000/NT/XP") << QList<int>{Qt::Key_Down} << 2;
        QTest::newRow("Left goes round to 2000/NT/XP") << QList<int>{Qt::Key_Left} << 2;
        QTest::newRow("Right then Left selects 95/98/Me") << QList<int>{Qt::Key_Right, Qt::Key_Left} << 1;
        QTest::newRow("Right then Up selects 95/98/Me") << QList<int>{Qt::Key_Right, Qt::Key_Up} << 1;
        QTest::newRow("Space selects the option with the focus") << QList<int>{Qt::Key_Space} << 1;
    }
    void arrowsSelectAnOption()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, selected);
        selection()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(selection()));
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        auto *option1 = control<QRadioButton>(selection(), "Option1");
        auto *option2 = control<QRadioButton>(selection(), "Option2");
        QCOMPARE(option1->isChecked(), selected == 1);
        QCOMPARE(option2->isChecked(), selected == 2);
        QCOMPARE(confirm()->isEnabled(), selected != 0);
        QCOMPARE(QApplication::focusWidget(), selected == 2 ? option2 : option1);
        // Tab goes on to Confirm once there is a choice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), selected ? confirm() : control(selection(), "Command2"));
    }

    void confirmStoresTheChoiceAndBringsUpThePrompt_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("checkedBox");
        QTest::newRow("95/98/Me is warned about, then stored")
            << 1 << QStringList{Expected::win9xWarning, Expected::saved} << Expected::stored9x << 1;
        QTest::newRow("2000/NT/XP is stored without a warning")
            << 2 << QStringList{Expected::saved} << Expected::storedNt << 2;
    }
    void confirmStoresTheChoiceAndBringsUpThePrompt()
    {
        QFETCH(int, option);
        QFETCH(QStringList, messages);
        QFETCH(QByteArray, stored);
        QFETCH(int, checkedBox);
        choose(option);
        confirm()->click();

        QCOMPARE(t->messages.texts(), messages);
        QCOMPARE(t->messages.shown.first().title, option == 1 ? QStringLiteral("Warning") : Expected::messageTitle);
        QCOMPARE(t->messages.shown.last().title, Expected::messageTitle);
        QCOMPARE(t->settingsBytes(), stored);
        QCOMPARE(t->prompt()->windowTitle(), Expected::promptCaption(QString::fromLatin1(stored.chopped(2))));
        QCOMPARE(visibleWindows(), QStringLiteral("main"));
        QVERIFY(!t->loaded(WindowNames::selection));
        auto *help = t->loaded(WindowNames::help);
        QVERIFY(help && !help->isVisible());
        QCOMPARE(help->check1(), checkedBox == 1);
        QCOMPARE(help->check2(), checkedBox == 2);

        control<QPushButton>(t->prompt(), "Command1")->click();
        QCOMPARE(t->programs.started,
                 QStringList{t->minimizer(checkedBox)});
    }

    void aFailedWriteKeepsTheSelectionOpen()
    {
        // A folder in the settings file's place stops the write, for root too.
        QVERIFY(QDir(t->directory()).mkdir(QStringLiteral("winver.zlk")));
        choose(2);
        confirm()->click();

        QCOMPARE(t->messages.texts(), QStringList{Expected::reinstall});
        QCOMPARE(t->messages.shown.first().icon, MessageBoxes::Icon::Critical);
        QCOMPARE(t->messages.shown.first().title, Expected::messageTitle);
        QCOMPARE(visibleWindows(), QStringLiteral("selectwinver"));
        QVERIFY(!t->exitStatus);

        // Mended, the player confirms again and goes on.
        QVERIFY(QDir(t->directory()).rmdir(QStringLiteral("winver.zlk")));
        confirm()->click();
        QCOMPARE(t->settingsBytes(), Expected::storedNt);
        QCOMPARE(visibleWindows(), QStringLiteral("main"));
    }

    void quitEndsTheLauncher()
    {
        choose(1);
        control<QPushButton>(selection(), "Command2")->click();
        QCOMPARE(t->exitStatus, 0);
        QVERIFY(t->messages.shown.isEmpty());
        QVERIFY(!t->settingsBytes());
        QCOMPARE(visibleWindows(), QString());
    }

    void closingTheSelectionAnywayEndsTheLauncher()
    {
        selection()->close();
        QCOMPARE(t->exitStatus, 0);
        QVERIFY(!t->settingsBytes());
    }
};

QTEST_MAIN(TestVersionSelection)
#include "tst_versionselection.moc"
