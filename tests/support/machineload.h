// Waits whose limit counts the time an idle machine would have given. On a busy machine the test's
// GUI thread stands ready while other processes have the processors, and so do the processes and
// threads it waits for (the X server, the media back-end): a limit on the clock then measures the
// machine, not the program. Each step of such a wait counts the time the waiting thread was not kept
// from a processor, and at most the step's time on the clock divided by the load per processor. The
// limit still ends a wait for what never comes: time spent running or sleeping counts in full on an
// idle machine, and in a share that follows the load on a busy one.
#pragma once

#include "tests/support/runqueuewait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <functional>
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

/// Waits until the condition holds, for at most idleMachineMs of time counted as above; returns
/// whether it holds.
inline bool waitFor(const std::function<bool()> &condition, int idleMachineMs)
{
    const QString schedStat = RunQueueWait::schedStatPathOfThisThread();
    QElapsedTimer step;
    double countedMs = 0;
    while (!condition()) {
        if (countedMs >= idleMachineMs)
            return false;
        step.start();
        const qint64 waitedBefore = RunQueueWait::ns(schedStat);
        if (QTest::qWaitFor(condition, 100))
            return true;
        const double stepMs = double(step.nsecsElapsed()) / 1e6;
        const double waitedMs = double(RunQueueWait::ns(schedStat) - waitedBefore) / 1e6;
        countedMs += std::min(std::max(0.0, stepMs - waitedMs), stepMs / perProcessor());
    }
    return true;
}

} // namespace MachineLoad
