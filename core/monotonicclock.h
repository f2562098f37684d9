#pragma once

#include <QtGlobal>

// The steady clock now, in nanoseconds.
qint64 steadyNowNs();

// Microseconds since the epoch that never run backwards: the wall clock at the anchor plus the
// steady clock's progress since then. Each deliverable (executable, plug-in) has one instance; the
// host pushes its anchor into every plug-in so that all time stamps share one time base.
class MonotonicClock
{
public:
    // The process-wide clock, anchored on first use.
    static MonotonicClock &instance();

    // Anchors to now.
    MonotonicClock();

    // Re-anchors to now.
    void reset();

    // Overwrites both anchor fields, typically with the host's pair.
    void setAnchor(qint64 epochUs, qint64 steadyNs);

    // The current time in microseconds since the epoch.
    qint64 nowUs() const;

    // Wall-clock time at anchoring, microseconds since the epoch.
    qint64 anchorEpochUs = 0;
    // Steady clock at anchoring, nanoseconds.
    qint64 anchorSteadyNs = 0;
};
