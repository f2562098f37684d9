#pragma once

// Qt's line "QUnifiedTimer::stopAnimationDriver: driver is not running", judged. Qt stops a thread's
// animation driver itself while every animation that wants time there is a pause, and starts it
// again when a pause ends (QUnifiedTimer::localRestart). The end of the thread's last animation
// queues a stop of the driver; where animations that are only pauses start before that queued stop
// runs, Qt has stopped the driver for them by then, and the queued stop says so in that line. The
// pauses then run and end as they would have: a line, not a fault. Where anything else stopped the
// driver before the line (the driver stopped, swapped or removed from outside Qt's own
// bookkeeping), the line tells of a fault.
//
// The watch is the GUI thread's animation driver: it advances the animations as Qt's own default
// driver does, at Qt's animation interval on a precise timer, and notes whether Qt stopped it for
// pauses.

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QString>
#include <QThread>
#include <QTimerEvent>

#include <cstring>
#include <dlfcn.h>

class AnimationDriverWatch : public QAnimationDriver
{
public:
    AnimationDriverWatch()
    {
        connect(this, &QAnimationDriver::started, this, [this] { m_timer.start(IntervalMs, Qt::PreciseTimer, this); });
        connect(this, &QAnimationDriver::stopped, this, [this] { m_timer.stop(); });
    }

    /// Whether the line, written now, is the queued stop that finds the driver stopped where Qt
    /// stopped it for animations that are only pauses, and nothing started or stopped it since.
    bool explains(const QString &message) const
    {
        return message == QLatin1String("QUnifiedTimer::stopAnimationDriver: driver is not running")
            && QThread::currentThread() == thread() && !isRunning() && m_stoppedForPauses;
    }

    /// Stops the driver as a part of the program other than Qt's animation timing would.
    void stopFromOutside() { stop(); }

protected:
    void start() override
    {
        m_stoppedForPauses = false;
        QAnimationDriver::start();
    }

    void stop() override
    {
        // Qt stops the driver for pauses in QUnifiedTimer::localRestart alone; its other stops (the
        // queued stop, the driver's removal) and any of the program's come from elsewhere.
        Dl_info caller{};
        m_stoppedForPauses = dladdr(__builtin_return_address(0), &caller) != 0 && caller.dli_sname
            && std::strcmp(caller.dli_sname, "_ZN13QUnifiedTimer12localRestartEv") == 0;
        QAnimationDriver::stop();
    }

    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() == m_timer.timerId())
            advance();
        else
            QAnimationDriver::timerEvent(event);
    }

private:
    // Qt's animation interval.
    static constexpr int IntervalMs = 16;
    QBasicTimer m_timer;
    bool m_stoppedForPauses = false;
};
