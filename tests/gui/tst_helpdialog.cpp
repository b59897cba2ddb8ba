#include "support/expectedtexts.h"
#include "support/launcherfixture.h"
#include "support/widgets.h"
#include "gui/helpdialog.h"
#include "gui/launchprompt.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

namespace {
using Expected::saved;
using Expected::stored9x;
using Expected::storedNt;
} // namespace

class TestHelpDialog : public LauncherFixture
{
    Q_OBJECT

private:
    HelpDialog *openHelp()
    {
        QTest::mouseClick(control(t->prompt(), "Label2"), Qt::LeftButton, {}, QPoint(3, 6));
        auto *help = t->loaded(WindowNames::help);
        if (help && !QTest::qWaitForWindowExposed(help))
            return nullptr;
        return help;
    }
    void startWith(const QByteArray &settings)
    {
        t->writeSettings(settings);
        t->start();
        QVERIFY(QTest::qWaitForWindowExposed(t->prompt()));
    }
    static QCheckBox *box(QWidget *help, int n) { return control<QCheckBox>(help, n == 1 ? "Check1" : "Check2"); }

private slots:
    void isLaidOutAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("page"); // -1: outside the tab control
        QTest::newRow("the tab control") << QStringLiteral("SSTab1") << twips(90, 45, 5595, 2355) << -1;
        QTest::newRow("the white separator line") << QStringLiteral("Line1_0") << QRect(7, 164, 370, 2) << -1;
        QTest::newRow("the grey separator line") << QStringLiteral("Line1_1") << QRect(6, 168, 371, 1) << -1;
        QTest::newRow("the disclaimer") << QStringLiteral("lblDisclaimer") << twips(90, 2610, 4095, 825) << -1;
        QTest::newRow("OK") << QStringLiteral("cmdOK") << twips(4275, 2880, 1260, 345) << -1;
        QTest::newRow("the title") << QStringLiteral("lblTitle") << twips(135, 360, 5415, 210) << 0;
        QTest::newRow("the version") << QStringLiteral("lblVersion") << twips(135, 585, 5415, 225) << 0;
        QTest::newRow("the description") << QStringLiteral("lblDescription") << twips(135, 810, 5415, 1440) << 0;
        QTest::newRow("the 95/98/Me credit") << QStringLiteral("Label1") << twips(135, 360, 5000, 240) << 1;
        QTest::newRow("the 95/98/Me version") << QStringLiteral("Label2") << twips(135, 585, 5000, 240) << 1;
        QTest::newRow("the 95/98/Me readme note") << QStringLiteral("Label3") << twips(135, 810, 5325, 240) << 1;
        QTest::newRow("the 95/98/Me box") << QStringLiteral("Check1") << twips(3465, 810, 2085, 225) << 1;
        QTest::newRow("the 95/98/Me readme") << QStringLiteral("RichTextBox1") << twips(135, 1035, 5370, 1230) << 1;
        QTest::newRow("the 2000/NT/XP credit") << QStringLiteral("Label6") << twips(135, 360, 4995, 240) << 2;
        QTest::newRow("the 2000/NT/XP version") << QStringLiteral("Label5") << twips(135, 585, 4995, 240) << 2;
        QTest::newRow("the 2000/NT/XP readme note") << QStringLiteral("Label4") << twips(135, 810, 5325, 240) << 2;
        QTest::newRow("the 2000/NT/XP box") << QStringLiteral("Check2") << twips(3465, 810, 2085, 225) << 2;
        QTest::newRow("the 2000/NT/XP readme") << QStringLiteral("RichTextBox2") << twips(135, 1035, 5370, 1230) << 2;
    }
    void isLaidOutAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(int, page);
        startWith(storedNt);
        HelpDialog *help = openHelp();
        QVERIFY(help);
        QCOMPARE(help->size(), twips(0, 0, 5730, 3555).size());
        QCOMPARE(help->minimumSize(), help->maximumSize());
        auto *tabs = control<QTabWidget>(help, "SSTab1");
        auto *widget = help->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->size(), geometry.size());
        if (page < 0) {
            QCOMPARE(widget->parentWidget(), help);
            QCOMPARE(widget->pos(), geometry.topLeft());
            return;
        }
        QWidget *pageWidget = tabs->widget(page);
        QCOMPARE(widget->parentWidget(), pageWidget);
        // Placed from the tab control's corner, give or take the page's frame.
        const QPoint fromTabControl = widget->mapTo(tabs, QPoint(0, 0));
        QVERIFY2(qAbs(fromTabControl.x() - geometry.x()) <= 3 && qAbs(fromTabControl.y() - geometry.y()) <= 4,
                 qPrintable(QStringLiteral("at %1,%2").arg(fromTabControl.x()).arg(fromTabControl.y())));
        QVERIFY2(pageWidget->rect().contains(widget->geometry()),
                 qPrintable(QStringLiteral("reaches past its page: %1,%2 %3x%4 on a %5x%6 page")
                                .arg(widget->x()).arg(widget->y()).arg(widget->width()).arg(widget->height())
                                .arg(pageWidget->width()).arg(pageWidget->height())));
    }

    void showsTheLauncherAndTheMinimizers()
    {
        startWith(storedNt);
        HelpDialog *help = openHelp();
        QCOMPARE(help->windowTitle(), QStringLiteral("About Zelk Orvalet"));
        QCOMPARE(control<QLabel>(help, "lblTitle")->text(), QStringLiteral("Zelk Orvalet"));
        QCOMPARE(control<QLabel>(help, "lblVersion")->text(), QStringLiteral("Version 0.2.0"));
        QCOMPARE(control<QLabel>(help, "Label2")->text(), QStringLiteral("Version 1.0.3"));
        QCOMPARE(control<QLabel>(help, "Label5")->text(), QStringLiteral("Version XP"));
        for (const char *note : {"Label3", "Label4"})
            QCOMPARE(control<QLabel>(help, note)->text(), QStringLiteral("The original readme of the file is shown below."));
        QCOMPARE(box(help, 1)->text(), QStringLiteral("Use 95/98/Me minimizer"));
        QCOMPARE(box(help, 2)->text(), QStringLiteral("Use 2000/NT/XP minimizer"));
        for (int n : {1, 2}) {
            // Arial Narrow, drawn with the shipped face condensed to its width.
            QCOMPARE(QFontInfo(box(help, n)->font()).family(), QStringLiteral("Liberation Sans"));
            QCOMPARE(box(help, n)->font().stretch(), 82);
            QCOMPARE(box(help, n)->font().pointSizeF(), 8.25);
        }

        auto *tabs = control<QTabWidget>(help, "SSTab1");
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Orvalet"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Minimizer ( 95/98/Me )"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Minimizer ( 2000/NT/XP )"));
        QCOMPARE(tabs->currentIndex(), 2);

        const QString description = control<QLabel>(help, "lblDescription")->text();
        QVERIFY(description.startsWith(QStringLiteral(
            "This is the second version of the Zelk Orvalet, now there are 2 build in minimizers. The "
            "program can now run under any win version. See the tabs for more info about the versions. "
            "In the minimizer tabs, you can also select the one u want to use. For any comments, bugs and "
            "questions: ")
            + Expected::contact + QString(88, QLatin1Char(' '))));
        QVERIFY(description.endsWith(QString(104, QLatin1Char(' '))
                                     + QStringLiteral("Comment: The both versions use CTRL+Z and CTRL+SHIFT+Z as hotkeys. ")));
        // The whole description fits its label.
        auto *descriptionLabel = control<QLabel>(help, "lblDescription");
        QVERIFY(descriptionLabel->heightForWidth(descriptionLabel->width()) <= descriptionLabel->height());
        const QString disclaimer = control<QLabel>(help, "lblDisclaimer")->text();
        QVERIFY(disclaimer.startsWith(QString(69, QLatin1Char(' '))));
        QVERIFY(!disclaimer.at(69).isSpace());
        for (const char *readme : {"RichTextBox1", "RichTextBox2"}) {
            auto *browser = control<QTextBrowser>(help, readme);
            QVERIFY(browser->isReadOnly());
            const QString text = browser->toPlainText();
            QVERIFY(text.contains(QStringLiteral("CTRL+Z")) && text.contains(QStringLiteral("CTRL+SHIFT+Z")));
            QVERIFY(text.contains(QStringLiteral("tray")));
        }
    }

    void focusStartsOnOkAndFollowsTheTabOrder()
    {
        startWith(storedNt);
        HelpDialog *help = openHelp();
        QCOMPARE(help->focusWidget(), control(help, "cmdOK"));
        QStringList order;
        const QStringList wanted{QStringLiteral("cmdOK"), QStringLiteral("SSTab1"), QStringLiteral("RichTextBox1"),
                                 QStringLiteral("RichTextBox2"), QStringLiteral("Check1"), QStringLiteral("Check2")};
        QWidget *w = control(help, "cmdOK");
        do {
            if (wanted.contains(w->objectName()) && !order.contains(w->objectName()))
                order << w->objectName();
            w = w->nextInFocusChain();
        } while (w != control(help, "cmdOK"));
        QCOMPARE(order, wanted);
    }

    void atMostOneBoxIsChecked_data()
    {
        QTest::addColumn<int>("before");  // 0 none, 1 or 2: the checked box
        QTest::addColumn<int>("changed"); // which box is clicked or set
        QTest::addColumn<QString>("how"); // "click", or "set" / "clear" by code
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("shown");  // by code, also before the dialog was ever shown
        auto row = [](const char *name, int before, int changed, const char *how, int after) {
            const bool byCode = qstrcmp(how, "click") != 0;
            QTest::newRow(name) << before << changed << QString::fromLatin1(how) << after << true;
            if (byCode)
                QTest::newRow(qPrintable(QStringLiteral("%1, never shown").arg(QLatin1String(name))))
                    << before << changed << QString::fromLatin1(how) << after << false;
        };
        row("clicking the first of two clear boxes checks it", 0, 1, "click", 1);
        row("clicking the second of two clear boxes checks it", 0, 2, "click", 2);
        row("clicking the other box moves the check", 1, 2, "click", 2);
        row("clicking the other box moves the check back", 2, 1, "click", 1);
        row("clicking the checked first box moves the check away", 1, 1, "click", 2);
        row("clicking the checked second box moves the check away", 2, 2, "click", 1);
        row("setting a box by code clears the other", 1, 2, "set", 2);
        row("clearing the checked box by code checks the other", 2, 2, "clear", 1);
        row("setting the checked box again changes nothing", 1, 1, "set", 1);
        row("clearing a clear box runs no rule", 0, 2, "clear", 0);
    }
    void atMostOneBoxIsChecked()
    {
        QFETCH(int, before);
        QFETCH(int, changed);
        QFETCH(QString, how);
        QFETCH(int, after);
        QFETCH(bool, shown);
        HelpDialog help(t->platform, t->windows, t->launcher.choice());
        help.load();
        QVERIFY(!help.check1() && !help.check2());
        if (before == 1)
            help.setCheck1(true);
        if (before == 2)
            help.setCheck2(true);
        if (shown)
            help.show();
        if (how == QLatin1String("click"))
            box(&help, changed)->click();
        else if (changed == 1)
            help.setCheck1(how == QLatin1String("set"));
        else
            help.setCheck2(how == QLatin1String("set"));
        QCOMPARE(help.check1(), after == 1);
        QCOMPARE(help.check2(), after == 2);
        if (!shown)
            help.show();
        // What the player sees agrees.
        QCOMPARE(box(&help, 1)->isChecked(), after == 1);
        QCOMPARE(box(&help, 2)->isChecked(), after == 2);
    }

    void okStoresASwitchedMinimizer_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QByteArray>("storedAfter");
        QTest::addColumn<bool>("visibleAtConfirmation");
        QTest::newRow("95/98/Me switched to 2000/NT/XP") << stored9x << 2 << storedNt << true;
        QTest::newRow("2000/NT/XP switched to 95/98/Me") << storedNt << 1 << stored9x << true;
        QTest::newRow("95/98/Me kept: the dialog goes before the message") << stored9x << 1 << stored9x << false;
        QTest::newRow("2000/NT/XP kept: the dialog stays until the message") << storedNt << 2 << storedNt << true;
        QTest::newRow("a text of neither family with a Unix line end: the ticked 2000/NT/XP is stored")
            << QByteArray("Win 2000/NT/XP\n") << 2 << storedNt << true;
        QTest::newRow("a text of neither family edited by hand: the ticked 95/98/Me is stored")
            << QByteArray("Win 98\r\n") << 1 << stored9x << true;
    }
    void okStoresASwitchedMinimizer()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, chosen);
        QFETCH(QByteArray, storedAfter);
        QFETCH(bool, visibleAtConfirmation);
        startWith(stored);
        HelpDialog *help = openHelp();
        if (!box(help, chosen)->isChecked())
            box(help, chosen)->click();
        std::optional<bool> visible;
        t->messages.whileShown = [&](const ShownMessage &) {
            visible = t->loaded(WindowNames::help) && t->loaded(WindowNames::help)->isVisible();
        };

        control<QPushButton>(help, "cmdOK")->click();

        QCOMPARE(t->messages.texts(), QStringList{saved});
        QCOMPARE(t->messages.shown.first().title, Expected::messageTitle);
        QCOMPARE(t->messages.shown.first().icon, MessageBoxes::Icon::Information);
        QCOMPARE(visible, visibleAtConfirmation);
        QCOMPARE(t->settingsBytes(), storedAfter);
        const QString version = QString::fromLatin1(storedAfter.chopped(2));
        QCOMPARE(t->prompt()->windowTitle(), Expected::promptCaption(version));
        QCOMPARE(visibleWindows(), QStringLiteral("main"));
        QVERIFY(!t->loaded(WindowNames::help));

        control<QPushButton>(t->prompt(), "Command1")->click();
        QCOMPARE(t->programs.started, QStringList{t->minimizer(chosen)});
    }

    void theLaunchEndingWhileTheConfirmationIsUpShowsNothingAgain()
    {
        startWith(storedNt);
        control<QPushButton>(t->prompt(), "Command1")->click(); // Yes
        tick(t->prompt()->findChild<StepTimer *>(QStringLiteral("Timer1")));
        HelpDialog *help = openHelp();
        // The end step comes while the player leaves the confirmation open.
        t->messages.whileShown = [&](const ShownMessage &) {
            tick(t->prompt()->findChild<StepTimer *>(QStringLiteral("Timer2")));
        };

        control<QPushButton>(help, "cmdOK")->click();

        QCOMPARE(t->messages.texts(), QStringList{saved});
        QCOMPARE(t->exitStatus, 0);
        QCOMPARE(visibleWindows(), QString());
    }

    void aDialogOpenedAgainStartsWithBothBoxesClear_data()
    {
        QTest::addColumn<bool>("byOk"); // else by its close button
        QTest::newRow("after OK") << true;
        QTest::newRow("after the close button") << false;
    }
    void aDialogOpenedAgainStartsWithBothBoxesClear()
    {
        QFETCH(bool, byOk);
        startWith(stored9x);
        HelpDialog *first = openHelp();
        box(first, 2)->click();
        if (byOk) {
            control<QPushButton>(first, "cmdOK")->click();
            QCOMPARE(t->settingsBytes(), storedNt);
        } else {
            first->close();
            // The close button stores nothing.
            QCOMPARE(t->settingsBytes(), stored9x);
            QVERIFY(t->messages.shown.isEmpty());
        }
        QVERIFY(!t->loaded(WindowNames::help));
        t->messages.shown.clear();

        HelpDialog *again = openHelp();
        QVERIFY(again && again->isVisible());
        QVERIFY(!again->check1() && !again->check2());
        QCOMPARE(control<QTabWidget>(again, "SSTab1")->currentIndex(), 2);

        // OK without a choice writes nothing but still confirms.
        const auto before = t->settingsBytes();
        control<QPushButton>(again, "cmdOK")->click();
        QCOMPARE(t->settingsBytes(), before);
        QCOMPARE(t->messages.texts(), QStringList{saved});
        QVERIFY(!t->loaded(WindowNames::help));
    }

    void enterAndEscPressOk_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void enterAndEscPressOk()
    {
        QFETCH(int, key);
        startWith(stored9x);
        HelpDialog *help = openHelp();
        box(help, 2)->click();
        control(help, "cmdOK")->setFocus();
        QTest::keyClick(help, Qt::Key(key));
        QCOMPARE(t->settingsBytes(), storedNt);
        QCOMPARE(t->messages.texts(), QStringList{saved});
        QVERIFY(!t->loaded(WindowNames::help));
    }
};

QTEST_MAIN(TestHelpDialog)
#include "tst_helpdialog.moc"
