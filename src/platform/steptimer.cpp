#include "platform/steptimer.h"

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
    // loop's rounding, which may wake early.
    if (leftNs > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(leftNs));
    m_since.start();
    m_wait->start(qMax(0, m_interval - finalStepMs));
    emit timeout();
}
