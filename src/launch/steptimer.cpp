#include "launch/steptimer.h"

#include <QPointer>
#include <QTimer>

#include <thread>

namespace {
// The last part of the interval, waited in a short step the kernel keeps to within microseconds.
constexpr int finalStepMs = 50;
} // namespace

StepTimer::StepTimer(int intervalMs, QObject *parent)
    : QObject(parent), m_wait(new QTimer(this)), m_interval(intervalMs)
{
    m_wait->setSingleShot(true);
    m_wait->setTimerType(Qt::PreciseTimer);
    connect(m_wait, &QTimer::timeout, this, &StepTimer::wake);
}

void StepTimer::start()
{
    m_active = true;
    m_since.start();
    m_wait->start(qMax(0, m_interval - finalStepMs));
}

void StepTimer::stop()
{
    m_active = false;
    m_wait->stop();
}

void StepTimer::wake()
{
    const qint64 leftNs = qint64(m_interval) * 1000000 - m_since.nsecsElapsed();
    if (leftNs > 2000000) {
        m_wait->start(int(leftNs / 1000000) - 1);
        return;
    }
    // Under two milliseconds to go: sleep them off exactly rather than risk the event
    // loop's rounding, which may wake early. A sleep may itself end early (MinGW counts it
    // in whole milliseconds, rounded down), so the clock has the last word.
    for (qint64 left = leftNs; left > 0; left = qint64(m_interval) * 1000000 - m_since.nsecsElapsed())
        std::this_thread::sleep_for(std::chrono::nanoseconds(left));
    // The next interval counts from the end of this tick, so that however long its slots
    // take, and whatever the clock reads there, no tick comes less than an interval after
    // the one before.
    const QPointer<StepTimer> alive(this);
    emit timeout();
    if (!alive || !m_active)
        return;
    m_since.start();
    m_wait->start(qMax(0, m_interval - finalStepMs));
}
