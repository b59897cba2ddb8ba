#pragma once
// A timer that ends its interval to the millisecond and never early. The kernel lets a long
// wait overrun by a thousandth of its length, 2 ms in 2 s, so most of the interval is waited
// coarsely and the rest in short, exact steps.
#include <QElapsedTimer>
#include <QObject>

class QTimer;

class StepTimer final : public QObject
{
    Q_OBJECT

public:
    StepTimer(int intervalMs, QObject *parent);

    int interval() const { return m_interval; }
    bool isActive() const { return m_active; }
    // Starts the interval from now; it repeats until stopped.
    void start();
    void stop();

signals:
    void timeout();

private:
    void wake();

    QTimer *m_wait;
    QElapsedTimer m_since;
    int m_interval;
    bool m_active = false;
};
