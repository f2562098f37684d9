// A quit soon after the start, while the main view still makes its pages between the window's
// frames: the program ends with nothing half made (the engine has no creation left open as it goes),
// and it makes to the end only the page it had begun, not the pages it had not begun yet.
#include "app/startup.h"
#include "tests/support/programwindow.h"

#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

// Loader.Status
constexpr int LoaderNull = 0;
constexpr int LoaderReady = 1;
constexpr int LoaderLoading = 2;

int loaderStatus(QQuickWindow *window, const char *name)
{
    QObject *loader = window->findChild<QObject *>(QLatin1String(name));
    return loader ? loader->property("status").toInt() : -1;
}

} // namespace

class TestEarlyQuit : public QObject
{
    Q_OBJECT

private slots:
    void quitWhileAPageIsMadeLeavesNothingHalfMade();
};

void TestEarlyQuit::quitWhileAPageIsMadeLeavesNothingHalfMade()
{
    // A controller that makes what the engine makes asynchronously only when the test says so,
    // where the window would make it between its frames: the test chooses how far the page stands
    // at the quit. It replaces the window's before the pages are begun (after the splash screen,
    // which stands for two seconds at least).
    QQmlIncubationController incubation;
    ProgramWindow program;
    const QString failure = program.load();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    program.engine()->setIncubationController(&incubation);
    QQuickWindow *window = program.window();

    // After the splash screen, the view begins the page on show; nothing of it is made yet.
    QTRY_COMPARE_WITH_TIMEOUT(loaderStatus(window, "sessionsPageLoader"), LoaderLoading, 15000);
    // A first slice makes the page in part: some of its controls exist, and their deferred parts
    // (backgrounds, content items) wait for the page's completion.
    incubation.incubateFor(1);
    QCOMPARE(loaderStatus(window, "sessionsPageLoader"), LoaderLoading);
    QVERIFY(incubation.incubatingObjectCount() > 0);

    // The program's event loop ends...
    QObject *application = program.engine()->evaluate(QStringLiteral("Qt.application")).toQObject();
    QVERIFY(application);
    QVERIFY(QMetaObject::invokeMethod(application, "aboutToQuit"));
    // ... and its close makes the begun page to the end before the engine goes.
    Startup::finishPendingCreations(*program.engine());
    QCOMPARE(incubation.incubatingObjectCount(), 0);
    QCOMPARE(loaderStatus(window, "sessionsPageLoader"), LoaderReady);
    for (const char *notBegun : {"dashboardPageLoader", "loggingPageLoader", "alertsPageLoader", "settingsPageLoader"})
        QVERIFY2(loaderStatus(window, notBegun) == LoaderNull, notBegun);

    // A creation left open would be reported here, as the engine goes, and fail the test.
    program.close();
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestEarlyQuit>(argc, argv);
}

#include "tst_earlyquit.moc"
