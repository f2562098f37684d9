#pragma once

#include "core/datasignal.h"

#include <QList>

// The signal sets the simulated plug-in carries itself. Each call builds a fresh list.
class SimConfigParser
{
public:
    // Thirteen signals of a simulated robot arm: five joint angles, gripper force, payload,
    // cycle counter, motor temperature and four status flags. The plug-in's default signal list.
    static QList<DataSignal> realisticSignals();

    // Signals "signal_0" ... "signal_<n-1>" with n = count clamped to 1..20, each Float64 in 0..100.
    // The predictable generator gives signal k the value k + 1 on every tick.
    static QList<DataSignal> predictableSignals(int count);
};
