#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

/// Runs the event loop until count() reaches expected or nothing new arrived for idleMs. Returns the
/// nanoseconds from the call to the last arrival, so the idle tail is not counted.
template<typename Count>
qint64 waitForArrivals(Count count, qint64 expected, int idleMs)
{
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer idle;
    idle.start();
    qint64 seen = 0;
    qint64 lastNs = 0;
    while (count() < expected && idle.elapsed() < idleMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (count() != seen) {
            seen = count();
            lastNs = timer.nsecsElapsed();
            idle.restart();
        }
    }
    return lastNs;
}
