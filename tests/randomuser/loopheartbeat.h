#pragma once

// How long the thread it was made on has not turned its event loop, readable from any thread: what
// another thread says about this one (Qt Multimedia's notice that "the main thread" was blocked)
// can be set against what this thread did. A timer on the thread notes the time of each turn; the
// time counts on the clock, as the other thread's waits do, whatever held the thread (its own work
// or a machine that gave it no processor).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>

class LoopHeartbeat : public QObject
{
public:
    LoopHeartbeat()
    {
        m_clock.start();
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(5);
        QObject::connect(&m_ticker, &QTimer::timeout, this, [this] { m_lastTurnNs.store(m_clock.nsecsElapsed()); });
        m_ticker.start();
    }

    /// Milliseconds since the thread last turned its loop.
    qint64 stillForMs() const { return (m_clock.nsecsElapsed() - m_lastTurnNs.load()) / 1000000; }

private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    std::atomic<qint64> m_lastTurnNs {0};
};
