// Waiting for "nothing happens" without guessing a time. A test that checks that a timer did not
// fire, or that a count did not change, first lets periods of a reference timer pass: Qt fires due
// timers in the order they fall due, so a timer of the same interval that was running before the
// reference was started has fired at least count - 1 times by the reference's count-th tick, however
// late a busy machine delivers both. With an interval of 0 the periods are turns of the event loop:
// work queued for the next turn (a zero-time timer, and what that queues in turn) has run by then.
#pragma once

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace TimerWaits {

// Lets count periods of intervalMs pass, measured by a timer started now; false when they did not
// pass within a minute.
inline bool letPeriodsPass(int intervalMs, int count)
{
    QTimer reference;
    reference.setTimerType(Qt::PreciseTimer);
    reference.setInterval(intervalMs);
    QSignalSpy ticks(&reference, &QTimer::timeout);
    reference.start();
    return QTest::qWaitFor([&] { return ticks.count() >= count; }, 60000);
}

} // namespace TimerWaits
