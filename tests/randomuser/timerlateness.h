#pragma once

// How slow this machine is right now, as a thread of its own meets it: every few milliseconds it
// asks for a tick and notes by how much the tick came after its time, and it does a fixed piece of
// work and notes the processor time that took against the least it ever took. A busy machine
// delays every thread alike and runs their work slower on processors that other work shares (their
// caches, their clock, the other half of a core), the GUI thread's too, where the hold meter does not
// see it wait: a hold is judged against that, so a loaded machine does not pass for a held window.

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <vector>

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
        QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this] { tick(); });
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

    /// Starts a new measure.
    void restart()
    {
        m_longestLateMs.store(0);
        m_workNs.store(0);
        m_fastestWorkNsSum.store(0);
    }

    /// The longest a tick came after its time since the last restart, in milliseconds.
    qint64 longestMs() const { return m_longestLateMs.load(); }

    /// How many times the processor time the fixed work took since the last restart exceeds the
    /// least it ever took: 1 on an idle machine.
    double slowdown() const
    {
        const qint64 fastest = m_fastestWorkNsSum.load();
        return fastest > 0 ? std::max(1.0, double(m_workNs.load()) / double(fastest)) : 1.0;
    }

private:
    static constexpr int TickMs = 20;

    static qint64 threadCpuNs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    void tick()
    {
        const qint64 lateMs = m_sinceTick.restart() - TickMs;
        qint64 longest = m_longestLateMs.load();
        while (lateMs > longest && !m_longestLateMs.compare_exchange_weak(longest, lateMs)) {
        }
        // A few hundred microseconds of work through memory that other work may share.
        const qint64 started = threadCpuNs();
        quint64 sum = 0;
        for (int round = 0; round < 4; ++round) {
            for (quint32 &cell : m_scratch)
                sum += cell = cell * 1664525u + 1013904223u + quint32(sum);
        }
        m_sink = sum;
        const qint64 tookNs = threadCpuNs() - started;
        m_fastestWorkNs = m_fastestWorkNs == 0 ? tookNs : std::min(m_fastestWorkNs, tookNs);
        m_workNs.fetch_add(tookNs);
        m_fastestWorkNsSum.fetch_add(m_fastestWorkNs);
    }

    QThread m_thread;
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    std::atomic<qint64> m_longestLateMs {0};
    // Since the last restart: the processor time of the work, and the least it ever took as often.
    std::atomic<qint64> m_workNs {0};
    std::atomic<qint64> m_fastestWorkNsSum {0};
    qint64 m_fastestWorkNs = 0; // on the probe's thread only
    std::vector<quint32> m_scratch = std::vector<quint32>(64 * 1024);
    quint64 m_sink = 0;
};
