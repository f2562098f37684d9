// The program's window with nothing connected, once the start has settled: frames drawn per second
// over five seconds, on the page the start shows and on the dashboard with a widget of every kind
// bound to signals of the interface that is not connected. Nothing it shows changes, so it should
// draw none. Needs a display (run under
// Xvfb with Mesa's OpenGL); runs in a throw-away data folder of its own.

#include "bench/common/programbench.h"
#include "../log/benchratios.h"
#include "app/backend.h"
#include "com/cominterfacefactory.h"
#include "com/commanager.h"
#include "tests/support/boundboard.h"
#include "tests/support/programwindow.h"
#include "tests/support/timerwaits.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int PeriodMs = 100;
const int CountedPeriods = benchSize(50, 5);

// Frames drawn per second over five seconds, once a whole second (or a minute) went without one.
double idleFramesPerSecond(QQuickWindow *window)
{
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    QElapsedTimer settling;
    settling.start();
    do {
        frames.clear();
        TimerWaits::letPeriodsPass(PeriodMs, 10);
    } while (!frames.isEmpty() && settling.elapsed() < 60000);

    frames.clear();
    QElapsedTimer counted;
    counted.start();
    TimerWaits::letPeriodsPass(PeriodMs, CountedPeriods);
    return frames.count() * 1000.0 / double(counted.elapsed());
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    prepareProgramProcess(home);
    QGuiApplication app(argc, argv);
    prepareProgramApplication();

    ProgramWindow program;
    const ProgramEnd end(program);
    const QString failure = program.load();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "the window did not open: %s\n", qPrintable(failure));
        return 1;
    }
    QQuickWindow *window = program.window();
    const bool started = QTest::qWaitFor(
            [&] {
                QQuickItem *view = BoundBoard::mainView(window);
                return Backend::instance()->isInitialized() && view && view->objectName() == QLatin1String("mainView");
            },
            60000);
    if (!started) {
        std::fprintf(stderr, "the main view did not come\n");
        return 1;
    }

    // The start moves for a while before it settles.
    const double onStart = idleFramesPerSecond(window);
    std::printf("%.1f frames/s with nothing connected, on the page the start shows\n", onStart);
    if (const QString failure = BoundBoard::show(program, QStringLiteral("Demo"), QStringLiteral("Sine"));
        !failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    const double onDashboard = idleFramesPerSecond(window);
    std::printf("%.1f frames/s with nothing connected, on the dashboard with 8 bound widgets\n", onDashboard);
    printRatio("frames per second, idle window with nothing connected", onStart, 0, false);
    printRatio("frames per second, idle dashboard with bound widgets", onDashboard, 0, false);
    return BenchVerdict::exitStatus();
}
