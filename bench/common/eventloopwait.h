#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

/// Runs the event loop until done() holds, at most timeoutMs; false on time-out. The loop looks at
/// done() every few milliseconds and sleeps in between.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 300000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
