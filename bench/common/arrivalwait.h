#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

/// Runs the event loop until count() reaches expected or nothing new arrived for idleMs. Returns the
/// nanoseconds from the call to the last arrival, so the idle tail is not counted. The loop sleeps
/// while no event comes, so that waiting takes no processor time from the threads being measured.
template<typename Count>
qint64 waitForArrivals(Count count, qint64 expected, int idleMs)
{
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer idle;
    idle.start();
    // Wakes the loop now and then to look at the clock.
    QTimer tick;
    tick.start(10);
    qint64 seen = 0;
    qint64 lastNs = 0;
    while (count() < expected && idle.elapsed() < idleMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (count() != seen) {
            seen = count();
            lastNs = timer.nsecsElapsed();
            idle.restart();
        }
    }
    return lastNs;
}
