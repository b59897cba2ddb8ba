// When the keyboard is asked for, on a desk and a clock of the test's own: no window, no timer.
#include "desktop/keyboardkeeper.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <memory>

namespace {
// Runs what was asked for later only when told that the time has come.
class FakeClock
{
public:
    KeyboardKeeper::Later later()
    {
        return [this](std::chrono::milliseconds delay, QObject *context, std::function<void()> then) {
            m_due.append({m_now + delay, context, std::move(then)});
        };
    }
    // Moves the clock on by `by`, running everything that comes due on the way, in order.
    void advance(std::chrono::milliseconds by)
    {
        const auto until = m_now + by;
        for (;;) {
            auto next = m_due.end();
            for (auto it = m_due.begin(); it != m_due.end(); ++it) {
                if (it->at <= until && (next == m_due.end() || it->at < next->at))
                    next = it;
            }
            if (next == m_due.end())
                break;
            const Due due = std::move(*next);
            m_due.erase(next);
            m_now = due.at;
            if (due.context)
                due.then();
        }
        m_now = until;
    }

private:
    struct Due
    {
        std::chrono::milliseconds at;
        QPointer<QObject> context;
        std::function<void()> then;
    };
    std::chrono::milliseconds m_now{0};
    QList<Due> m_due;
};

class FakeDesk final : public KeyboardKeeper::Desk
{
public:
    bool isShowing(QObject *window) const override { return showing.contains(window); }
    void activate(QObject *window) override { activated.append(window->objectName()); }
    bool launcherHasKeyboard() const override { return hasKeyboard; }
    bool anotherProgramHasKeyboard() const override { return elsewhere; }

    QSet<QObject *> showing;
    QStringList activated;
    bool hasKeyboard = false;
    bool elsewhere = false;
};
} // namespace

class TestKeyboardKeeper : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<FakeDesk> desk;
    std::unique_ptr<KeyboardKeeper> keeper;
    std::unique_ptr<QObject> prompt, help, box;

    std::unique_ptr<QObject> window(const char *name)
    {
        auto w = std::make_unique<QObject>();
        w->setObjectName(QString::fromLatin1(name));
        desk->showing.insert(w.get());
        return w;
    }

private slots:
    // Each case starts from a keeper that has seen nothing, and three windows on the desk, the
    // prompt, the help dialog and a box, none of which it has been told of.
    void init()
    {
        clock = std::make_unique<FakeClock>();
        desk = std::make_unique<FakeDesk>();
        keeper = std::make_unique<KeyboardKeeper>(*desk, clock->later());
        prompt = window("prompt");
        help = window("help");
        box = window("box");
    }
    void cleanup()
    {
        keeper.reset();
        prompt.reset();
        help.reset();
        box.reset();
    }

    void aWindowShownIsAskedForOnceOnTheDesktop()
    {
        keeper->shown(prompt.get());
        QVERIFY(desk->activated.isEmpty()); // not while it is still being shown
        clock->advance(std::chrono::milliseconds(0));
        QCOMPARE(desk->activated, QStringList{"prompt"});
    }

    void theSecondRequest_data()
    {
        QTest::addColumn<bool>("launcherHasKeyboard");
        QTest::addColumn<bool>("anotherProgramHasKeyboard");
        QTest::addColumn<bool>("windowStillShowing");
        QTest::addColumn<bool>("windowStillThere");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("no window of the launcher has the keyboard by then: asked once more")
            << false << false << true << true << QStringList{"prompt", "prompt"};
        QTest::newRow("one of the launcher's windows has it by then: not asked again")
            << true << false << true << true << QStringList{"prompt"};
        QTest::newRow("the player has gone to another program meanwhile: not asked again")
            << false << true << true << true << QStringList{"prompt"};
        QTest::newRow("the window was hidden meanwhile: not asked again")
            << false << false << false << true << QStringList{"prompt"};
        QTest::newRow("the window is gone meanwhile: not asked again")
            << false << false << false << false << QStringList{"prompt"};
    }
    void theSecondRequest()
    {
        QFETCH(bool, launcherHasKeyboard);
        QFETCH(bool, anotherProgramHasKeyboard);
        QFETCH(bool, windowStillShowing);
        QFETCH(bool, windowStillThere);
        QFETCH(QStringList, asked);
        keeper->shown(prompt.get());
        clock->advance(std::chrono::milliseconds(0));
        desk->hasKeyboard = launcherHasKeyboard;
        desk->elsewhere = anotherProgramHasKeyboard;
        if (!windowStillShowing)
            desk->showing.remove(prompt.get());
        if (!windowStillThere)
            prompt.reset();
        clock->advance(KeyboardKeeper::secondRequest - std::chrono::milliseconds(1));
        QCOMPARE(desk->activated, QStringList{"prompt"}); // not before its time
        clock->advance(std::chrono::milliseconds(1));
        QCOMPARE(desk->activated, asked);
        clock->advance(std::chrono::seconds(10));
        QCOMPARE(desk->activated, asked); // and never again by itself
    }

    void aWindowHiddenBeforeItIsOnTheDesktopIsNotAskedFor()
    {
        keeper->shown(prompt.get());
        desk->showing.remove(prompt.get());
        clock->advance(std::chrono::seconds(1));
        QVERIFY(desk->activated.isEmpty());
    }

    void whenOneGoes_data()
    {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QString>("getsTheKeyboard");
        QTest::newRow("the box over the prompt goes: the prompt")
            << QStringList{"prompt", "box"} << QStringList{"box"} << QStringLiteral("prompt");
        QTest::newRow("the box over the help dialog over the prompt goes: the help dialog")
            << QStringList{"prompt", "help", "box"} << QStringList{"box"} << QStringLiteral("help");
        QTest::newRow("the prompt shown again after the box, then it goes: the box")
            << QStringList{"prompt", "box", "prompt"} << QStringList{"prompt"} << QStringLiteral("box");
        QTest::newRow("the box goes and is destroyed: the prompt")
            << QStringList{"prompt", "box"} << QStringList{"box", "destroyed"} << QStringLiteral("prompt");
        QTest::newRow("both go: none") << QStringList{"prompt", "box"} << QStringList{"box", "prompt"}
                                       << QString();
    }
    void whenOneGoes()
    {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, gone);
        QFETCH(QString, getsTheKeyboard);
        auto named = [this](const QString &name) {
            return name == QLatin1String("box") ? box.get() : name == QLatin1String("help") ? help.get() : prompt.get();
        };
        for (const QString &name : shown)
            keeper->shown(named(name));
        // Past every request the showing made.
        clock->advance(std::chrono::seconds(1));
        desk->hasKeyboard = true;
        desk->activated.clear();
        for (const QString &name : gone) {
            if (name == QLatin1String("destroyed"))
                box.reset();
            else
                desk->showing.remove(named(name));
        }
        keeper->hidden();
        QVERIFY(desk->activated.isEmpty()); // once it has gone from the desktop
        clock->advance(std::chrono::milliseconds(0));
        QCOMPARE(desk->activated, getsTheKeyboard.isEmpty() ? QStringList() : QStringList{getsTheKeyboard});
    }
};

QTEST_GUILESS_MAIN(TestKeyboardKeeper)
#include "tst_keyboardkeeper.moc"
