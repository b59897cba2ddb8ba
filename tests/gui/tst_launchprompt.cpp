// Pointer events go through the window system, as a real pointer's would.
#define QTEST_QPA_MOUSE_HANDLING

#include "setting/versionsetting.h"
#include "support/expectedtexts.h"
#include "support/launcherfixture.h"
#include "support/widgets.h"
#include "gui/helpdialog.h"
#include "gui/launchprompt.h"
#include "gui/versionselection.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {
using Expected::stored9x;
using Expected::storedNt;

// The windows painted so far, by object name.
struct PaintsSeen : QObject
{
    QStringList windows;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            windows << watched->objectName();
        return false;
    }
};
} // namespace

class TestLaunchPrompt : public LauncherFixture
{
    Q_OBJECT

private:
    LaunchPrompt *startWith(const QByteArray &settings)
    {
        t->writeSettings(settings);
        t->start();
        return t->prompt();
    }
    StepTimer *timer(const char *name) { return t->prompt()->findChild<StepTimer *>(QString::fromLatin1(name)); }
    void clickYes() { control<QPushButton>(t->prompt(), "Command1")->click(); }

private slots:
    void whatTheLaunchWaitsForIsBroughtUpOnceTheFirstWindowIsDrawn_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("first"); // the window drawn first
        QTest::newRow("the prompt") << storedNt << WindowNames::prompt.name;
        QTest::newRow("a first run: the version selection after the welcome") << QByteArray() << WindowNames::selection.name;
    }
    void whatTheLaunchWaitsForIsBroughtUpOnceTheFirstWindowIsDrawn()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, first);
        if (!settings.isEmpty())
            t->writeSettings(settings);
        PaintsSeen paints;
        qApp->installEventFilter(&paints);
        QStringList drawnBefore;
        t->programs.whileWarmingUp = [&] { drawnBefore = paints.windows; };
        t->start();
        QVERIFY2(t->programs.warmedUp.isEmpty(), "brought up before any window was drawn");
        QTRY_COMPARE(t->programs.warmedUp, QStringList{t->game()});
        QVERIFY2(drawnBefore.contains(first), qPrintable(drawnBefore.join(QLatin1Char(' '))));
        QTest::qWait(50);
        QCOMPARE(t->programs.warmedUp.size(), 1);
        qApp->removeEventFilter(&paints);
    }

    void isLaidOutAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Yes sits on the left") << QStringLiteral("Command1") << twips(225, 225, 1455, 285);
        QTest::newRow("No sits on the right") << QStringLiteral("Command2") << twips(2385, 225, 1455, 285);
        QTest::newRow("the help mark is in the top right corner") << QStringLiteral("Label2") << twips(4500, 0, 105, 195);
        QTest::newRow("the current version is held below the client area") << QStringLiteral("Label1") << twips(765, 1395, 1095, 240);
    }
    void isLaidOutAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        LaunchPrompt prompt(t->platform, t->windows, t->launcher.choice());
        QCOMPARE(prompt.size(), twips(0, 0, 4635, 780).size());
        QCOMPARE(prompt.minimumSize(), prompt.maximumSize());
        QCOMPARE(prompt.windowTitle(), QStringLiteral("Start Zelk MP with minimizer?"));
        QVERIFY(!(prompt.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
        QVERIFY(prompt.windowFlags() & Qt::Tool);
        QWidget *widget = prompt.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        QVERIFY(!prompt.rect().intersects(control(&prompt, "Label1")->geometry()));
        QCOMPARE(control<QPushButton>(&prompt, "Command1")->text(), QStringLiteral("Yes"));
        QCOMPARE(control<QPushButton>(&prompt, "Command2")->text(), QStringLiteral("No"));
        QCOMPARE(prompt.focusWidget(), control(&prompt, "Command1"));
    }

    void startsAtThePromptForTheStoredFamily_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("checkedBox"); // 0: no help dialog loaded
        QTest::newRow("95/98/Me stored checks the first minimizer box")
            << stored9x << Expected::promptCaption(QStringLiteral("Win 95/98/Me")) << 1;
        QTest::newRow("2000/NT/XP stored checks the second minimizer box")
            << storedNt << Expected::promptCaption(QStringLiteral("Win 2000/NT/XP")) << 2;
        QTest::newRow("a text in another case is shown but matches no family")
            << QByteArray("win 2000/nt/xp\r\n")
            << Expected::promptCaption(QStringLiteral("win 2000/nt/xp")) << 0;
        QTest::newRow("lines of a split version run together")
            << QByteArray("Win 95/\r\n98/Me\r\n")
            << Expected::promptCaption(QStringLiteral("Win 95/98/Me")) << 1;
    }
    void startsAtThePromptForTheStoredFamily()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, caption);
        QFETCH(int, checkedBox);
        LaunchPrompt *prompt = startWith(settings);

        QVERIFY(prompt->isVisible());
        QCOMPARE(prompt->windowTitle(), caption);
        QVERIFY(t->messages.shown.isEmpty());
        QVERIFY(!t->loaded(WindowNames::selection));
        auto *help = t->loaded(WindowNames::help);
        QCOMPARE(help != nullptr, checkedBox != 0);
        if (help) {
            QVERIFY(!help->isVisible());
            QCOMPARE(help->check1(), checkedBox == 1);
            QCOMPARE(help->check2(), checkedBox == 2);
        }
    }

    void aFirstRunWelcomesThePlayerAndAsksForTheFamily_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("settings");
        QTest::newRow("no settings file") << std::optional<QByteArray>();
        QTest::newRow("an empty settings file") << std::optional<QByteArray>("");
        QTest::newRow("a settings file of only CR LF") << std::optional<QByteArray>("\r\n");
    }
    void aFirstRunWelcomesThePlayerAndAsksForTheFamily()
    {
        QFETCH(std::optional<QByteArray>, settings);
        if (settings)
            t->writeSettings(*settings);
        QString visibleAtWelcome = QStringLiteral("not shown");
        t->messages.whileShown = [&](const ShownMessage &) { visibleAtWelcome = visibleWindows(); };

        t->start();

        QCOMPARE(t->messages.texts(), QStringList{Expected::welcome});
        QCOMPARE(t->messages.shown.first().title, Expected::messageTitle);
        QCOMPARE(t->messages.shown.first().icon, MessageBoxes::Icon::Information);
        QCOMPARE(visibleAtWelcome, QString());
        QCOMPARE(visibleWindows(), QStringLiteral("selectwinver"));
        QVERIFY(!t->prompt()->isVisible());
        QVERIFY(!t->exitStatus);
    }

    void yesStartsTheMinimizerThenTheGameThenEnds_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("minimizerNumber");
        QTest::addColumn<QString>("loadingLine");
        QTest::newRow("95/98/Me starts the first minimizer")
            << stored9x << 1 << Expected::loadingWin9x;
        QTest::newRow("2000/NT/XP starts the second minimizer")
            << storedNt << 2 << Expected::loadingWinNt;
    }
    void yesStartsTheMinimizerThenTheGameThenEnds()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, minimizerNumber);
        QFETCH(QString, loadingLine);
        LaunchPrompt *prompt = startWith(settings);
        StepTimer *gameTimer = timer("Timer1");
        StepTimer *endTimer = timer("Timer2");
        for (StepTimer *each : {gameTimer, endTimer}) {
            QCOMPARE(each->interval(), 2000);
            QVERIFY(!each->isActive());
        }

        clickYes();
        QVERIFY(control(prompt, "Command1")->isHidden());
        QVERIFY(control(prompt, "Command2")->isHidden());
        QCOMPARE(prompt->statusLines(), QStringList{loadingLine});
        // What a screen reader reads of the painted lines.
        QCOMPARE(prompt->accessibleDescription(), loadingLine);
        QCOMPARE(t->programs.started, QStringList{t->minimizer(minimizerNumber)});
        QVERIFY(gameTimer->isActive());
        QVERIFY(!endTimer->isActive());

        tick(gameTimer);
        QCOMPARE(prompt->statusLines(), (QStringList{Expected::loadingGame, Expected::happyFragging}));
        QCOMPARE(prompt->accessibleDescription(), Expected::loadingGame + "\n" + Expected::happyFragging);
        QCOMPARE(t->programs.started, (QStringList{t->minimizer(minimizerNumber), t->game()}));
        QVERIFY(!gameTimer->isActive());
        QVERIFY(endTimer->isActive());
        QVERIFY(!t->exitStatus);

        tick(endTimer);
        QCOMPARE(prompt->statusLines(), QStringList());
        QCOMPARE(t->exitStatus, 0);
        QCOMPARE(visibleWindows(), QString());
        QCOMPARE(t->programs.started.size(), 2);
        QVERIFY(t->messages.shown.isEmpty());
    }

    void onceTheLaunchHasBegunItRunsToItsEnd_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("pressHiddenButtons");
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("Space presses no hidden button") << QList<int>{Qt::Key_Space} << false << false;
        QTest::newRow("Enter presses no hidden button") << QList<int>{Qt::Key_Return} << false << false;
        QTest::newRow("Tab and Space press no hidden button")
            << QList<int>{Qt::Key_Tab, Qt::Key_Space} << false << false;
        QTest::newRow("Esc ends nothing") << QList<int>{Qt::Key_Escape} << false << false;
        QTest::newRow("a hidden button pressed anyway does nothing") << QList<int>() << true << false;
        QTest::newRow("a window manager closing the prompt ends nothing") << QList<int>() << false << true;
    }
    void onceTheLaunchHasBegunItRunsToItsEnd()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, pressHiddenButtons);
        QFETCH(bool, closeWindow);
        LaunchPrompt *prompt = startWith("Win 2000/NT/XP\r\n");
        prompt->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(prompt));
        clickYes();

        for (int key : keys) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : prompt, Qt::Key(key));
        }
        if (pressHiddenButtons) {
            control<QPushButton>(prompt, "Command1")->click();
            control<QPushButton>(prompt, "Command2")->click();
        }
        if (closeWindow)
            QVERIFY(!prompt->close());

        QCOMPARE(t->programs.started, QStringList{t->minimizer(2)});
        QVERIFY(!t->exitStatus);
        QVERIFY(prompt->isVisible());
        tick(timer("Timer1"));
        QCOMPARE(t->programs.started, (QStringList{t->minimizer(2), t->game()}));
        tick(timer("Timer2"));
        QCOMPARE(t->exitStatus, 0);
        QCOMPARE(t->programs.started.size(), 2);
    }

    void theStatusLinesArePaintedFromTheTopLeft()
    {
        LaunchPrompt *prompt = startWith(storedNt);
        const QImage before = prompt->grab().toImage();
        clickYes();
        const QImage after = prompt->grab().toImage();
        // Text now covers the top-left corner, where the Yes button had been drawn before.
        int changed = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                changed += before.pixel(x, y) != after.pixel(x, y);
        QVERIFY2(changed > 5, "no status line painted at the top left");
    }

    void aProgramThatCannotStartEndsTheLauncherAfterOneMessage_data()
    {
        QTest::addColumn<QString>("failing"); // "minimizer" or "game"
        QTest::addColumn<QString>("reason");  // the start's own line for the player
        QTest::addColumn<bool>("checked");    // the fault shows in the check before either starts
        QTest::addColumn<bool>("later");      // the failure is reported from the event loop
        QTest::addColumn<bool>("afterRunning"); // ... just after the program was reported running
        QTest::addColumn<QStringList>("statusAtMessage");
        const QStringList minimizerLine{Expected::loadingWinNt};
        const QStringList gameLines{Expected::loadingGame, Expected::happyFragging};
        const QString minimizerNo32 = Expected::no32BitWine(QStringLiteral("DATA_2.zlk"));
        const QString gameNo32 = Expected::no32BitWine(QStringLiteral("VEVEDA.exe"));
        QTest::newRow("a missing minimizer")
            << QStringLiteral("minimizer") << QString() << true << false << false << minimizerLine;
        QTest::newRow("a missing game: found before the minimizer starts")
            << QStringLiteral("game") << QString() << true << false << false << minimizerLine;
        QTest::newRow("a game gone while the minimizer starts")
            << QStringLiteral("game") << QString() << false << false << false << gameLines;
        QTest::newRow("a minimizer with no Wine to run it")
            << QStringLiteral("minimizer") << Expected::needsWine(QStringLiteral("DATA_2.zlk")) << true << false << false
            << minimizerLine;
        QTest::newRow("a game with no Wine that runs it: found before the minimizer starts")
            << QStringLiteral("game") << gameNo32 << true << false << false << minimizerLine;
        QTest::newRow("a game Wine started without running it")
            << QStringLiteral("game") << gameNo32 << false << true << false << gameLines;
        QTest::newRow("a minimizer that dies as soon as Wine started it")
            << QStringLiteral("minimizer") << minimizerNo32 << false << true << true << minimizerLine;
        QTest::newRow("a game that dies as soon as Wine started it")
            << QStringLiteral("game") << gameNo32 << false << true << true << gameLines;
    }
    void aProgramThatCannotStartEndsTheLauncherAfterOneMessage()
    {
        QFETCH(QString, failing);
        QFETCH(QString, reason);
        QFETCH(bool, checked);
        QFETCH(bool, later);
        QFETCH(bool, afterRunning);
        QFETCH(QStringList, statusAtMessage);
        LaunchPrompt *prompt = startWith(storedNt);
        const bool gameFails = failing == QLatin1String("game");
        t->programs.failing << (gameFails ? t->game() : t->minimizer(2));
        t->programs.failureReason = reason;
        t->programs.failsCheck = checked;
        t->programs.failsAfterRunning = afterRunning;
        QStringList status;
        bool timerRanDuringMessage = true;
        t->messages.whileShown = [&](const ShownMessage &) {
            status = prompt->statusLines();
            timerRanDuringMessage = timer("Timer1")->isActive() || timer("Timer2")->isActive();
        };

        t->programs.waiting = later && !gameFails;
        clickYes();
        if (gameFails && !checked) {
            t->programs.waiting = later;
            tick(timer("Timer1"));
        }
        if (later) {
            QVERIFY(t->messages.shown.isEmpty());
            t->programs.finishStarts();
        }

        QCOMPARE(t->messages.shown.size(), 1);
        // The message as it stands, then the start's own line when it has one.
        QCOMPARE(t->messages.shown.first().text,
                 reason.isEmpty() ? Expected::fileNotFound : Expected::fileNotFound + QLatin1Char('\n') + reason);
        QCOMPARE(t->messages.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(t->messages.shown.first().icon, MessageBoxes::Icon::Critical);
        QCOMPARE(status, statusAtMessage);
        QVERIFY(!timerRanDuringMessage);
        // No minimizer left running alone where the game's fault was there to be seen.
        QCOMPARE(t->programs.started, gameFails && !checked ? QStringList{t->minimizer(2)} : QStringList());
        QCOMPARE(t->exitStatus, 1);
        QCOMPARE(visibleWindows(), QString());
    }

    void yesWithNoKnownFamilyAsksForOne()
    {
        LaunchPrompt *prompt = startWith("Win 98\r\n");
        clickYes();
        QCOMPARE(t->messages.texts(), QStringList{Expected::welcome});
        QVERIFY(t->programs.started.isEmpty());
        QCOMPARE(visibleWindows(), QStringLiteral("selectwinver"));
        // Once a family is picked the prompt comes back with its buttons.
        QVERIFY(!control(prompt, "Command1")->isHidden());
        QVERIFY(!control(prompt, "Command2")->isHidden());
        QVERIFY(!t->exitStatus);
    }

    void noEndsAtOnceAndStartsNothing()
    {
        startWith(stored9x);
        control<QPushButton>(t->prompt(), "Command2")->click();
        QCOMPARE(t->exitStatus, 0);
        QVERIFY(t->programs.started.isEmpty());
        QCOMPARE(visibleWindows(), QString());
    }

    void closingThePromptAnywayEndsTheLauncher()
    {
        startWith(stored9x);
        t->prompt()->close();
        QCOMPARE(t->exitStatus, 0);
        QVERIFY(t->programs.started.isEmpty());
    }

    void theHelpMarkTurnsOverWhenThePointerPasses_data()
    {
        QTest::addColumn<QString>("path"); // m: over the mark, w: over the window
        QTest::addColumn<QString>("mark");
        QTest::newRow("untouched") << QString() << QStringLiteral("?");
        QTest::newRow("over the window only") << QStringLiteral("w") << QStringLiteral("?");
        QTest::newRow("over the mark") << QStringLiteral("m") << QStringLiteral("\u00bf");
        QTest::newRow("over the mark, then the window") << QStringLiteral("mw") << QStringLiteral("?");
        QTest::newRow("back over the mark") << QStringLiteral("mwm") << QStringLiteral("\u00bf");
    }
    void theHelpMarkTurnsOverWhenThePointerPasses()
    {
        QFETCH(QString, path);
        QFETCH(QString, mark);
        LaunchPrompt *prompt = startWith(stored9x);
        QVERIFY(QTest::qWaitForWindowExposed(prompt));
        auto *label = control<QLabel>(prompt, "Label2");
        for (QChar step : path) {
            if (step == QLatin1Char('m'))
                QTest::mouseMove(label, QPoint(3, 6));
            else
                QTest::mouseMove(prompt, QPoint(130, 45));
        }
        QCOMPARE(label->text(), mark);
    }

    void theHelpMarkOpensTheHelpDialogBesideThePrompt()
    {
        LaunchPrompt *prompt = startWith(storedNt);
        QVERIFY(QTest::qWaitForWindowExposed(prompt));
        auto *hidden = t->loaded(WindowNames::help);
        QVERIFY(hidden && !hidden->isVisible());

        QTest::mouseClick(control(prompt, "Label2"), Qt::LeftButton, {}, QPoint(3, 6));
        auto *help = t->loaded(WindowNames::help);
        QCOMPARE(help, hidden);
        QVERIFY(help->isVisible());
        QVERIFY(!help->isModal());
        QVERIFY(help->check2());
        QVERIFY(prompt->isVisible());

        QTest::mouseClick(control(prompt, "Label2"), Qt::LeftButton, {}, QPoint(3, 6));
        QCOMPARE(t->loaded(WindowNames::help), help);
        control<QPushButton>(prompt, "Command1")->click();
        QCOMPARE(t->programs.started, QStringList{t->minimizer(2)});
    }
};

QTEST_MAIN(TestLaunchPrompt)
#include "tst_launchprompt.moc"
