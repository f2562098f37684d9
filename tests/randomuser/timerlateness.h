#pragma once

// How late a timer fires on this machine right now: a thread of its own asks for a tick every few
// milliseconds and notes by how much each one came after its time. A busy machine delays every thread
// alike, the GUI thread's work too (also where the hold meter does not see it waiting, as behind a
// lock that a thread kept from running holds), so a hold is judged against the lateness seen
// meanwhile, and a loaded machine does not pass for a held window.

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

class TimerLateness
{
public:
    TimerLateness()
    {
        m_thread.setObjectName(QStringLiteral("timerLateness"));
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(TickMs);
        m_ticker.moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::started, &m_ticker, [this] {
            m_sinceTick.start();
            m_ticker.start();
        });
        QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this] {
            const qint64 lateMs = m_sinceTick.restart() - TickMs;
            qint64 longest = m_longestMs.load();
            while (lateMs > longest && !m_longestMs.compare_exchange_weak(longest, lateMs)) {
            }
        });
        QObject::connect(&m_thread, &QThread::finished, &m_ticker, &QTimer::stop, Qt::DirectConnection);
        m_thread.start();
    }

    ~TimerLateness()
    {
        m_thread.quit();
        m_thread.wait();
    }

    TimerLateness(const TimerLateness &) = delete;
    TimerLateness &operator=(const TimerLateness &) = delete;

    /// Starts a new measure: the longest lateness from now on.
    void restart() { m_longestMs.store(0); }

    /// The longest a tick came after its time since the last restart, in milliseconds.
    qint64 longestMs() const { return m_longestMs.load(); }

private:
    static constexpr int TickMs = 10;

    QThread m_thread;
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    std::atomic<qint64> m_longestMs {0};
};
