#include "launch/launchsequence.h"

#include "platform/platform.h"
#include "launch/steptimer.h"
#include "launch/launchtexts.h"

#include <utility>

namespace {
const QString game = QStringLiteral("/VEVEDA.exe");
} // namespace

LaunchSequence::LaunchSequence(Platform &platform, QObject *parent)
    : QObject(parent),
      m_platform(platform),
      m_gameTimer(new StepTimer(stepDelayMs, this)),
      m_endTimer(new StepTimer(stepDelayMs, this))
{
    m_gameTimer->setObjectName(QStringLiteral("Timer1"));
    m_endTimer->setObjectName(QStringLiteral("Timer2"));
    connect(m_gameTimer, &StepTimer::timeout, this, &LaunchSequence::gameStep);
    connect(m_endTimer, &StepTimer::timeout, this, &LaunchSequence::endStep);
}

void LaunchSequence::begin(const QString &minimizer, const QString &loadingLine)
{
    if (m_begun)
        return;
    m_begun = true;
    m_platform.beginLaunch();
    m_platform.guard([this, &minimizer, &loadingLine] {
        // The launch's lines as without a warm-up: the set-up's line comes again under the
        // loading line if the start still waits for it.
        if (std::exchange(m_setUpShown, false))
            emit cleared();
        emit printed(loadingLine);
        // Neither starts unless both can: a minimizer left running alone keeps its global
        // hotkeys after the launcher has gone.
        for (const QString &program : {minimizer, game}) {
            Programs::Fault fault = Programs::Fault::Program;
            if (const std::optional<QString> reason = m_platform.checkStart(program, &fault)) {
                fail(*reason, fault);
                return;
            }
        }
        // The game's step counts from the moment the minimizer runs: through Wine that
        // can be a while after the start.
        m_platform.start(
            minimizer, this, [this] { m_gameTimer->start(); },
            [this](const QString &reason, Programs::Fault fault) { fail(reason, fault); }, [this] { settingUp(); });
    });
}

void LaunchSequence::warmUp()
{
    if (m_begun)
        return;
    m_platform.guard([this] {
        m_platform.warmUp(
            game, this,
            [this] {
                if (m_begun)
                    return;
                m_setUpShown = true;
                settingUp();
            },
            [this] {
                if (!m_begun && std::exchange(m_setUpShown, false))
                    emit cleared();
            });
    });
}

void LaunchSequence::gameStep()
{
    // Once: the game's start may still be under way when the interval comes round again.
    m_gameTimer->stop();
    m_platform.guard([this] {
        emit cleared();
        emit printed(Texts::loadingGame);
        emit printed(Texts::happyFragging);
        m_platform.start(
            game, this, [this] { m_endTimer->start(); },
            [this](const QString &reason, Programs::Fault fault) { fail(reason, fault); }, [this] { settingUp(); });
    });
}

void LaunchSequence::settingUp()
{
    // A line of its own, so the player knows why the minimizer is slow to come this once.
    emit printed(Texts::settingUpWine);
    emit wineSettingUp();
}

void LaunchSequence::fail(const QString &reason, Programs::Fault fault)
{
    // Stopped before the message: a modal box still lets timers tick.
    m_gameTimer->stop();
    m_endTimer->stop();
    const QString &text = fault == Programs::Fault::Wine ? Texts::wineFailed : Texts::fileNotFound;
    m_platform.message(MessageBoxes::Icon::Critical, Texts::errorTitle, text + m_platform.info().contact, reason);
    emit finished(1);
}

void LaunchSequence::endStep()
{
    // Stopped before the end, so no further tick can come while the program ends.
    m_endTimer->stop();
    emit cleared();
    emit finished(0);
}
