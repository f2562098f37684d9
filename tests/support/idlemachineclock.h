// Time counted as an idle machine would have given it. On a busy machine a waiting thread stands
// ready while other processes have the processors, and so do the processes and threads it waits for
// (the X server, the media back-end, a program it started): a limit on the clock then measures the
// machine, not what is waited for. Each stretch between two looks at this clock counts the time the
// looking thread was not kept from a processor, and at most the stretch's time on the clock divided
// by the load per processor. The limit still ends a wait for what never comes: time spent running or
// sleeping counts in full on an idle machine, and in a share that follows the load on a busy one.
// Needs no Qt Test, so that benchmarks wait by it too.
#pragma once

#include "tests/support/runqueuewait.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <unistd.h>

namespace MachineLoad {

/// The load average of the last minute per processor of the machine, at least 1: 1 on an idle or a
/// fully used machine, 6 where six threads stand ready for every processor.
inline double perProcessor()
{
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    if (!loadAverage.open(QIODevice::ReadOnly))
        return 1;
    bool ok = false;
    const double load = loadAverage.readLine().split(' ').value(0).toDouble(&ok);
    const long processors = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    return ok ? std::max(1.0, load / double(processors)) : 1;
}

/// Counts from its making, for the thread that made it and looks at it; look at least every few
/// hundred milliseconds, since the load is read once per stretch.
class IdleMachineClock
{
public:
    IdleMachineClock()
        : m_schedStat(RunQueueWait::schedStatPathOfThisThread())
        , m_waitedNs(RunQueueWait::ns(m_schedStat))
    {
        m_stretch.start();
    }

    /// Milliseconds counted so far, the stretch since the last look included.
    double elapsedMs()
    {
        const double stretchMs = double(m_stretch.nsecsElapsed()) / 1e6;
        const qint64 waitedNs = RunQueueWait::ns(m_schedStat);
        const double waitedMs = double(waitedNs - m_waitedNs) / 1e6;
        m_countedMs += std::min(std::max(0.0, stretchMs - waitedMs), stretchMs / perProcessor());
        m_stretch.start();
        m_waitedNs = waitedNs;
        return m_countedMs;
    }

    /// Whether ms have been counted so far.
    bool hasCounted(double ms) { return elapsedMs() >= ms; }

private:
    QString m_schedStat;
    QElapsedTimer m_stretch;
    qint64 m_waitedNs = 0;
    double m_countedMs = 0;
};

} // namespace MachineLoad
