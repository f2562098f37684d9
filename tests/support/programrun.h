#pragma once

// A Qt Test object run the way the program runs: in an application of the given kind and under the
// program's names, so that settings and data folders are the program's own (inside the throw-away
// XDG folders of the test harness).

#include <QCoreApplication>
#include <QtTest>

#include <functional>

/// Runs the tests of a `Test` object in an `Application` named as the program is; `prepare`, when
/// given, runs once the application and its names exist, before the test object is made.
template<typename Test, typename Application = QCoreApplication>
int runAsProgram(int argc, char *argv[], const std::function<void()> &prepare = {})
{
    Application app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    if (prepare)
        prepare();
    Test test;
    return QTest::qExec(&test, argc, argv);
}
