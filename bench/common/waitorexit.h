#pragma once

#include <QTest>

#include <cstdio>
#include <cstdlib>

/// Runs the event loop until condition() holds, at most timeoutMs. A time-out ends the run with
/// "timed out waiting for <what>" on stderr, since every figure after it would be wrong.
template<typename Condition>
void waitOrExit(Condition condition, const char *what, int timeoutMs)
{
    if (!QTest::qWaitFor(condition, timeoutMs)) {
        std::fprintf(stderr, "timed out waiting for %s\n", what);
        std::exit(1);
    }
}
