// Waits that count time on the clock. QTRY_VERIFY and QTRY_COMPARE count their 50 ms steps instead:
// an expression that takes time itself (a database opened with a busy wait, a keyring read, a
// window grab) stretches their timeout by as much each step, a minute into most of an hour.
#pragma once

#include <QTest>

// Waits until expr holds, for at most timeoutMs on the clock.
#define TM_TRY_VERIFY_WITHIN(expr, timeoutMs)                                                                        \
    QVERIFY2(QTest::qWaitFor([&] { return bool(expr); }, timeoutMs), "not within " #timeoutMs " ms: " #expr)

// Waits until actual equals expected, for at most timeoutMs on the clock, then compares them (so a
// failure shows both values).
#define TM_TRY_COMPARE_WITHIN(actual, expected, timeoutMs)                                                           \
    do {                                                                                                             \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, timeoutMs);                                    \
        QCOMPARE(actual, expected);                                                                                  \
    } while (false)
