// The launch that "Yes" begins, without a window: its steps and their timing, and what a start
// that cannot be made or that fails does to it.
#include "launch/steptimer.h"
#include "support/expectedtexts.h"
#include "support/recorders.h"
#include "launch/launchsequence.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestLaunchSequence : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordedPlatform> t;
    std::unique_ptr<LaunchSequence> m_launch;
    QStringList m_lines; // the status lines shown, as the prompt shows them
    QList<int> m_finished;

    StepTimer *timer(const char *name) { return m_launch->findChild<StepTimer *>(QString::fromLatin1(name)); }
    static void tick(StepTimer *timer) { QMetaObject::invokeMethod(timer, "timeout"); }
    void begin() { m_launch->begin(QStringLiteral("/Orvalet/DATA_2.zlk"), Expected::loadingWinNt); }

private slots:
    // Each test starts from a launch not yet begun, in an empty game folder whose program
    // starts are recorded, with its lines and its end noted.
    void init()
    {
        t = std::make_unique<RecordedPlatform>();
        m_launch = std::make_unique<LaunchSequence>(t->platform, nullptr);
        m_lines.clear();
        m_finished.clear();
        connect(m_launch.get(), &LaunchSequence::printed, this, [this](const QString &line) { m_lines << line; });
        connect(m_launch.get(), &LaunchSequence::cleared, this, [this] { m_lines.clear(); });
        connect(m_launch.get(), &LaunchSequence::finished, this, [this](int status) {
            m_finished << status;
            t->platform.end(status);
        });
    }
    void cleanup()
    {
        m_launch.reset();
        t.reset();
    }

    void eachStepCountsFromTheMomentItsProgramRuns_data()
    {
        QTest::addColumn<bool>("later");  // starts report from the event loop, as through Wine
        QTest::addColumn<bool>("setsUp"); // Wine sets its prefix up first, as on a first start
        QTest::newRow("starts that report at once") << false << false;
        QTest::newRow("starts that report later") << true << false;
        QTest::newRow("starts that report later, once Wine has set its prefix up: a line says so meanwhile")
            << true << true;
    }
    void eachStepCountsFromTheMomentItsProgramRuns()
    {
        QFETCH(bool, later);
        QFETCH(bool, setsUp);
        StepTimer *gameTimer = timer("Timer1");
        StepTimer *endTimer = timer("Timer2");
        for (StepTimer *each : {gameTimer, endTimer}) {
            QCOMPARE(each->interval(), 2000);
            QVERIFY(!each->isActive());
        }
        t->programs.waiting = later;
        t->programs.setsUp = setsUp;

        begin();
        QStringList shown{Expected::loadingWinNt};
        if (setsUp)
            shown << Expected::settingUpWine;
        QCOMPARE(m_lines, shown);
        // Both programs are looked at before the first starts.
        QCOMPARE(t->programs.checked, (QStringList{t->minimizer(2), t->game()}));
        QCOMPARE(t->programs.started, QStringList{t->minimizer(2)});
        QCOMPARE(gameTimer->isActive(), !later);
        t->programs.finishStarts();
        QVERIFY(gameTimer->isActive());

        tick(gameTimer);
        QCOMPARE(m_lines, (QStringList{Expected::loadingGame, Expected::happyFragging}));
        QCOMPARE(t->programs.started, (QStringList{t->minimizer(2), t->game()}));
        QVERIFY(!gameTimer->isActive());
        QCOMPARE(endTimer->isActive(), !later);
        t->programs.finishStarts();
        QVERIFY(endTimer->isActive());
        QVERIFY(m_finished.isEmpty());

        tick(endTimer);
        QCOMPARE(m_lines, QStringList());
        QCOMPARE(m_finished, QList<int>{0});
        QVERIFY(!endTimer->isActive());
        QVERIFY(t->messages.shown.isEmpty());
    }

    void aLaunchBegunRunsOnceToItsEnd()
    {
        begin();
        begin();
        QVERIFY(m_launch->hasBegun());
        QCOMPARE(m_lines, QStringList{Expected::loadingWinNt});
        QCOMPARE(t->programs.started, QStringList{t->minimizer(2)});
        tick(timer("Timer1"));
        tick(timer("Timer2"));
        QCOMPARE(t->programs.started, (QStringList{t->minimizer(2), t->game()}));
        QCOMPARE(m_finished, QList<int>{0});
    }

    void aStartThatFailsEndsTheLaunchAfterOneMessage_data()
    {
        QTest::addColumn<QString>("failing"); // "minimizer" or "game"
        QTest::addColumn<bool>("checked");    // the fault shows in the check before either starts
        QTest::addColumn<QStringList>("started");
        QTest::addColumn<bool>("byWine"); // Wine ran and did not start it
        const QStringList none;
        QTest::newRow("a minimizer that cannot start: nothing starts") << QStringLiteral("minimizer") << true << none << false;
        QTest::newRow("a game that cannot start: the minimizer does not start either")
            << QStringLiteral("game") << true << none << false;
        QTest::newRow("a game gone once the minimizer runs: the failure at the game's step")
            << QStringLiteral("game") << false << QStringList{QStringLiteral("minimizer")} << false;
        QTest::newRow("a minimizer that Wine ran and did not start: the box names Wine, not a reinstall")
            << QStringLiteral("minimizer") << false << none << true;
        QTest::newRow("a game the check finds the Wine unable to run: the box names Wine, and nothing starts")
            << QStringLiteral("game") << true << none << true;
    }
    void aStartThatFailsEndsTheLaunchAfterOneMessage()
    {
        QFETCH(QString, failing);
        QFETCH(bool, checked);
        QFETCH(QStringList, started);
        QFETCH(bool, byWine);
        t->programs.failureFault = byWine ? Programs::Fault::Wine : Programs::Fault::Program;
        const bool gameFails = failing == QLatin1String("game");
        t->programs.failing << (gameFails ? t->game() : t->minimizer(2));
        t->programs.failureReason = QStringLiteral("why not");
        t->programs.failsCheck = checked;
        bool timerRanDuringMessage = true;
        t->messages.whileShown = [&](const ShownMessage &) {
            timerRanDuringMessage = timer("Timer1")->isActive() || timer("Timer2")->isActive();
        };

        begin();
        if (gameFails && !checked)
            tick(timer("Timer1"));

        QCOMPARE(t->messages.texts(),
                 QStringList{(byWine ? Expected::wineFailed : Expected::fileNotFound) + QStringLiteral("\nwhy not")});
        QCOMPARE(t->messages.shown.first().title, QStringLiteral("Error"));
        QVERIFY(!timerRanDuringMessage);
        QCOMPARE(m_finished, QList<int>{1});
        QStringList expected;
        for (const QString &program : started)
            expected << (program == QLatin1String("minimizer") ? t->minimizer(2) : t->game());
        QCOMPARE(t->programs.started, expected);
    }

    void aNewPrefixsSetUpShowsItsLineWhileThePlayerReads_data()
    {
        QTest::addColumn<bool>("setsUp");         // the warm-up has Wine set a new prefix up
        QTest::addColumn<bool>("overBeforeYes");  // that set-up is over before "Yes"
        QTest::addColumn<QStringList>("reading"); // the lines while the player reads
        QTest::addColumn<QStringList>("launch");  // the lines once "Yes" is pressed
        const QStringList none;
        QTest::newRow("a prefix set up before: no line while the player reads")
            << false << false << none << QStringList{Expected::loadingWinNt};
        QTest::newRow("a set-up over before \"Yes\": its line goes with it")
            << true << true << none << QStringList{Expected::loadingWinNt};
        QTest::newRow("a set-up still under way at \"Yes\": the loading line, then the set-up's again")
            << true << false << QStringList{Expected::settingUpWine}
            << QStringList{Expected::loadingWinNt, Expected::settingUpWine};
    }
    void aNewPrefixsSetUpShowsItsLineWhileThePlayerReads()
    {
        QFETCH(bool, setsUp);
        QFETCH(bool, overBeforeYes);
        QFETCH(QStringList, reading);
        QFETCH(QStringList, launch);
        t->programs.warmUpSetsUp = setsUp;
        m_launch->warmUp();
        // The game's own session: it is the game that needs the prefix, in every launch.
        QCOMPARE(t->programs.warmedUp, QStringList{t->game()});
        QCOMPARE(m_lines, setsUp ? QStringList{Expected::settingUpWine} : QStringList());
        if (overBeforeYes)
            t->programs.finishSetUp();
        QCOMPARE(m_lines, reading);
        // The start at "Yes" waits for the set-up still under way, and says so as without a warm-up.
        t->programs.setsUp = setsUp && !overBeforeYes;
        begin();
        QCOMPARE(m_lines, launch);
        // Over once the launch has begun: its lines stay.
        t->programs.finishSetUp();
        QCOMPARE(m_lines, launch);
        m_launch->warmUp();
        QCOMPARE(t->programs.warmedUp.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLaunchSequence)
#include "tst_launchsequence.moc"
