#pragma once

#include <QTest>

// Runs a helper that checks as it goes, and leaves the test function once one of its checks
// failed, so that the first failure is the one reported.
#define CHECKED(call) \
    do { \
        call; \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)
