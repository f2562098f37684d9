#pragma once

// How long the GUI thread was held: a 20 ms precise timer on it, and how late each of its ticks came.
// A tick that comes 300 ms late means that something ran in one piece for about that long, and the
// window drew nothing meanwhile.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QTimer>

struct GuiHold
{
    double atSeconds = 0; // when the hold ended, since the probe began
    double lateSeconds = 0;
};

class GuiHoldProbe
{
public:
    static constexpr int TickMs = 20;

    /// Runs the event loop for the given time and records how late each tick of the probe came.
    void run(int durationMs)
    {
        m_longest = GuiHold();
        m_holds.clear();
        QElapsedTimer clock;
        clock.start();
        qint64 lastNs = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(TickMs);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 nowNs = clock.nsecsElapsed();
            const double late = double(nowNs - lastNs) / 1e9 - TickMs / 1000.0;
            lastNs = nowNs;
            const GuiHold hold{double(nowNs) / 1e9, late};
            if (late > m_longest.lateSeconds)
                m_longest = hold;
            if (late > 0.05)
                m_holds.append(hold);
        });
        QEventLoop loop;
        QTimer::singleShot(durationMs, &loop, &QEventLoop::quit);
        tick.start();
        loop.exec();
    }

    /// The latest tick.
    GuiHold longest() const { return m_longest; }
    /// Every tick that came more than 50 ms late, in order.
    const QList<GuiHold> &holds() const { return m_holds; }

private:
    GuiHold m_longest;
    QList<GuiHold> m_holds;
};
