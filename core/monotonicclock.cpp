#include "core/monotonicclock.h"

#include <QDateTime>

#include <chrono>

qint64 steadyNowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

MonotonicClock &MonotonicClock::instance()
{
    static MonotonicClock clock;
    return clock;
}

MonotonicClock::MonotonicClock()
{
    reset();
}

void MonotonicClock::reset()
{
    // Wall clock first, then the steady clock, so the pair describes one moment as closely as possible.
    anchorEpochUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    anchorSteadyNs = steadyNowNs();
}

void MonotonicClock::setAnchor(qint64 epochUs, qint64 steadyNs)
{
    anchorEpochUs = epochUs;
    anchorSteadyNs = steadyNs;
}

qint64 MonotonicClock::nowUs() const
{
    return anchorEpochUs + (steadyNowNs() - anchorSteadyNs) / 1000;
}
