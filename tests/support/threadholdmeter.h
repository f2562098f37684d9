// Measures how long a thread's event loop is held: a timer on the thread ticks every few milliseconds,
// and each gap between two ticks counts the time the thread ran or waited on something of its own, but
// not the time it stood ready while other processes had the processors. So a test can say "the GUI
// thread was never held for more than 100 ms" and still pass on a machine busy with other work.
#pragma once

#include "tests/support/runqueuewait.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class ThreadHoldMeter : public QObject
{
public:
    explicit ThreadHoldMeter(QObject *parent = nullptr)
        : QObject(parent)
        , m_schedStatPath(RunQueueWait::schedStatPathOfThisThread())
    {
        m_ticker.setInterval(5);
        QObject::connect(&m_ticker, &QTimer::timeout, this, [this] { measureGap(); });
    }

    void start()
    {
        m_longestMs = 0;
        m_sinceTick.start();
        m_waitedAtTick = runQueueWaitNs();
        m_ticker.start();
    }

    // Stops ticking and counts the gap since the last tick.
    void stop()
    {
        measureGap();
        m_ticker.stop();
    }

    // The longest time the thread was held between two ticks, in milliseconds.
    qint64 longestHoldMs() const { return m_longestMs; }

private:
    void measureGap()
    {
        const qint64 wallNs = m_sinceTick.nsecsElapsed();
        const qint64 waitedNs = runQueueWaitNs();
        const qint64 heldNs = wallNs - std::max<qint64>(0, waitedNs - m_waitedAtTick);
        m_longestMs = std::max(m_longestMs, heldNs / 1000000);
        m_sinceTick.restart();
        m_waitedAtTick = waitedNs;
    }

    qint64 runQueueWaitNs() const { return RunQueueWait::ns(m_schedStatPath); }

    QString m_schedStatPath;
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    qint64 m_waitedAtTick = 0;
    qint64 m_longestMs = 0;
};
