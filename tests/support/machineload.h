// Waits whose limit counts the time an idle machine would have given (tests/support/idlemachineclock.h).
#pragma once

#include "tests/support/idlemachineclock.h"

#include <QTest>

#include <functional>

namespace MachineLoad {

/// Waits until the condition holds, for at most idleMachineMs of time counted as an idle machine
/// would have given it; returns whether it holds.
inline bool waitFor(const std::function<bool()> &condition, int idleMachineMs)
{
    IdleMachineClock clock;
    while (!condition()) {
        if (clock.hasCounted(idleMachineMs))
            return false;
        if (QTest::qWaitFor(condition, 100))
            return true;
    }
    return true;
}

} // namespace MachineLoad
